// Starts a program in the console it was started in, with COMSPEC set as the tests want it
// (wine replaces the one from the Linux environment), writes the program's process id to a file
// for the test to find its console, and ends with the program's exit code.
//   launcher PID_FILE COMSPEC|- PROGRAM
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 120;
  if (std::wstring(argv[2]) == L"-") {
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
  } else {
    SetEnvironmentVariableW(L"COMSPEC", argv[2]);
  }
  std::wstring command_line = L"\"" + std::wstring(argv[3]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[3], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 121;
  }
  if (FILE* pid_file = _wfopen(argv[1], L"w")) {
    std::fprintf(pid_file, "%lu\n", process.dwProcessId);
    std::fclose(pid_file);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  return static_cast<int>(exit_code);
}
