// The machine that the ruleport executable runs on: the POSIX machine
// (posix_machine.cc) or the Windows machine (windows_machine.cc), whichever
// the build is for.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace rp {

// What the usage text says that differs by host.
struct HostHelp {
  std::string_view printer;  // where the printer echo goes
  std::string_view manual;   // where the manual is
};
HostHelp hostHelp();

// One of each piece of the host's machine. argc and argv are those of
// main(); a host that has the command line of its own ignores them.
Machine hostMachine(int argc, char** argv);

// Ends the process with status where there is no memory to make the
// machine or to use it: puts the terminal back as it was found, writes text
// (code page 437 bytes) to standard output as the console would, and exits,
// without asking for memory or running anything else of the program.
[[noreturn]] void endWithoutMemory(std::string_view text, int status);

}  // namespace rp
