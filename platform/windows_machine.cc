// The Windows machine: one of each piece, made on the first call.
#include <windows.h>
#include <shellapi.h>

#include "platform/host_machine.h"
#include "platform/windows_machine.h"
#include "platform/windows_names.h"

namespace rp {

Machine hostMachine(int, char**) {
  Host& host = windowsHost();
  return Machine{windowsFiles(), windowsConsole(), windowsDisplay(), windowsKeyboard(), windowsPrinter(), host};
}

// No Windows file name can hold '?': "/?" alone asks for the usage text.
HostHelp hostHelp() { return HostHelp{"%LPT1%, else LPT1", "MANUAL.txt", "/?"}; }

std::vector<std::string> hostArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::string bytes;
    arguments.push_back(narrowName(wide[i], &bytes) ? bytes : std::string());
  }
  LocalFree(wide);
  return arguments;
}

void endWithoutMemory(std::string_view text, int status) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace rp
