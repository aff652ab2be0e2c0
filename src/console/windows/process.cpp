// The interpreter, its command line, the start and the wait.
#include "console/windows/process.h"

#include <algorithm>

#include "console/windows/win32.h"

namespace tapefront {

// Runs one command line through the command interpreter and waits until it ends.
// RunThroughInterpreter finds the interpreter, builds its command line and starts it; a failure
// before or at the start comes back as a Windows error code along with the interpreter's path.
// InterpreterFailure later turns that result into text for the console.
std::wstring InterpreterPath() {
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
  // Zero means unset or empty; a value too long for the buffer returns the size needed, which is
  // not below the buffer's.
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
    // Code page 437 has one byte per character, so any other count is a failure. An empty line
    // skips the call, which rejects a length of zero.
    if (MultiByteToWideChar(437, 0, line.data(), size, converted.data(), size) != size)
      return std::nullopt;
  }
  return L"\"" + interpreter + L"\" /C " + converted;
}

namespace {

// One character is enough room: a non-empty value returns the size it needs, an empty one returns
// 0 and counts as unset, as in InterpreterPath.
bool ComspecSet() {
  wchar_t first[1];
  return GetEnvironmentVariableW(L"COMSPEC", first, 1) > 0;
}

std::string InConsoleCodePage(const std::wstring& text) {
  if (text.empty()) return {};
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = CP_ACP;
  const int size = static_cast<int>(text.size());
  // The first call only measures, the second converts.
  const int length =
      WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

// The system allocates the message, so it is copied before LocalFree; without a message, code 5
// gives "error 5".
std::wstring SystemMessage(unsigned long error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text.empty() ? L"error " + std::to_wstring(error) : text;
}

}  // namespace

std::string InterpreterFailure(const InterpreterRun& run) {
  const std::wstring what = ComspecSet() ? L"COMSPEC=" + run.interpreter : run.interpreter;
  return InConsoleCodePage(what + L": " + SystemMessage(run.error));
}

InterpreterRun RunThroughInterpreter(std::string_view line) {
  const std::wstring interpreter = InterpreterPath();
  std::optional<std::wstring> command_line = InterpreterCommandLine(interpreter, line);
  if (!command_line) return {ERROR_NO_UNICODE_TRANSLATION, {}, interpreter};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  if (!CreateProcessW(interpreter.c_str(), command_line->data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return {GetLastError(), {}, interpreter};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  // Codes above 0x7FFFFFFF, such as an NTSTATUS, turn negative here.
  return {0, {static_cast<int>(exit_code), 0}, interpreter};
}

}  // namespace tapefront
