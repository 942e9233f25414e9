#include <windows.h>

#include <string_view>

#include "platform/windows_command_tail.h"
#include "platform/windows_names.h"
#include "shell/invocation.h"
#include "shell/messages.h"

namespace rp::shell {

bool takeCommandLine(int, char**, std::string* commandLine) {
  // The command line as typed, or none: a character that the active code
  // page cannot hold is never taken for another one.
  const wchar_t* wide = GetCommandLineW();
  std::string line;
  if (!narrowName(wide == nullptr ? L"" : wide, &line)) line.clear();
  std::string_view rest = commandTailOf(line);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const bool switchC = rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c') &&
                       (rest.size() == 2 || rest[2] == ' ' || rest[2] == '\t');
  if (!switchC) {
    const std::string usage = std::string(message::kUsage) + "\r\n";
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), usage.data(), static_cast<DWORD>(usage.size()), &put, nullptr);
    return false;
  }
  rest.remove_prefix(rest.size() == 2 ? 2 : 3);
  commandLine->assign(rest);
  // A drive that is not ready is the copy's failure, never a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  return true;
}

}  // namespace rp::shell
