// The Windows machine: one of each piece, made on the first call.
#include <windows.h>

#include "platform/host_machine.h"
#include "platform/windows_machine.h"

namespace rp {

Machine hostMachine(int, char**) {
  Host& host = windowsHost();
  return Machine{windowsFiles(), windowsConsole(), windowsDisplay(), windowsKeyboard(), windowsPrinter(), host};
}

HostHelp hostHelp() { return HostHelp{"%LPT1%, else LPT1", "MANUAL.txt"}; }

void endWithoutMemory(std::string_view text, int status) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace rp
