// The Windows machine: one of each piece, made on the first call.
#include "platform/host_machine.h"
#include "platform/windows_machine.h"

namespace rp {

Machine hostMachine(int, char**) {
  Host& host = windowsHost();
  return Machine{windowsFiles(), windowsConsole(), windowsDisplay(), windowsKeyboard(), windowsPrinter(), host};
}

HostHelp hostHelp() { return HostHelp{"%LPT1%, else LPT1", "MANUAL.txt"}; }

}  // namespace rp
