// The interpreter, its command line, the start and the wait.
#include "console/windows/process.h"

#include "console/windows/win32.h"

namespace tapefront {

std::wstring InterpreterPath() {
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
  if (length > 0 && length < value.size()) {
    value.resize(length);
    return value;
  }
  std::wstring folder(MAX_PATH, L'\0');
  const UINT folder_length = GetSystemDirectoryW(folder.data(), MAX_PATH);
  folder.resize(folder_length < MAX_PATH ? folder_length : 0);
  return folder + L"\\cmd.exe";
}

std::optional<std::wstring> InterpreterCommandLine(const std::wstring& interpreter,
                                                   std::string_view line) {
  std::wstring converted(line.size(), L'\0');
  if (!line.empty()) {
    const int size = static_cast<int>(line.size());
    if (MultiByteToWideChar(437, 0, line.data(), size, converted.data(), size) != size)
      return std::nullopt;
  }
  return L"\"" + interpreter + L"\" /C " + converted;
}

InterpreterRun RunThroughInterpreter(std::string_view line) {
  const std::wstring interpreter = InterpreterPath();
  std::optional<std::wstring> command_line = InterpreterCommandLine(interpreter, line);
  if (!command_line) return {ERROR_NO_UNICODE_TRANSLATION, {}};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(interpreter.c_str(), command_line->data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return {GetLastError(), {}};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  return {0, {static_cast<int>(exit_code), 0}};
}

}  // namespace tapefront
