// The machine that the ruleport executable runs on: the POSIX machine
// (posix_machine.cc) or the Windows machine (windows_machine.cc), whichever
// the build is for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace rp {

// What the usage text says that differs by host.
struct HostHelp {
  std::string_view printer;  // where the printer echo goes
  std::string_view manual;   // where the manual is
  std::string_view helpSwitch = {};  // the host's own way to ask for the usage text ("/?"), if any
};
HostHelp hostHelp();

// main()'s arguments after the program's name, as the host's command line
// holds them: argv on POSIX; on Windows those of the wide command line,
// converted without best fit, an argument that does not convert being an
// empty one (so that it never reads as an option).
std::vector<std::string> hostArguments(int argc, char** argv);

// One of each piece of the host's machine. argc and argv are those of
// main(); a host that has the command line of its own ignores them.
Machine hostMachine(int argc, char** argv);

// Ends the process with status where there is no memory to make the
// machine or to use it: puts the terminal back as it was found, writes text
// (code page 437 bytes) to standard output as the console would, and exits,
// without asking for memory or running anything else of the program.
[[noreturn]] void endWithoutMemory(std::string_view text, int status);

}  // namespace rp
