// Stands in for the command interpreter in the Windows tests. Appends its whole command line, as
// the system handed it over, to the file FAKE_LOG names (UTF-8, each line ended by a NUL), prints
// a line, waits until the file FAKE_WAIT_FOR names exists when it is set, and exits with
// FAKE_STATUS (decimal or 0x hex).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  const std::wstring command_line = GetCommandLineW();
  if (FILE* log = _wfopen(Environment(L"FAKE_LOG").c_str(), L"ab")) {
    const std::string bytes = Utf8(command_line);
    std::fwrite(bytes.data(), 1, bytes.size() + 1, log);
    std::fclose(log);
  }
  std::printf("fake backup\n");
  std::fflush(stdout);
  const std::wstring wait_for = Environment(L"FAKE_WAIT_FOR");
  for (int tries = 0; !wait_for.empty() && tries < 3000; ++tries) {
    if (GetFileAttributesW(wait_for.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(20);
  }
  const std::wstring status = Environment(L"FAKE_STATUS");
  return static_cast<int>(std::wcstoul(status.c_str(), nullptr, 0));
}
