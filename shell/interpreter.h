// The command interpreter: "/C" and one command line.
#pragma once

#include <string_view>

namespace rp::shell {

// Runs one command line; returns the exit status (0 when the command
// worked, 1 otherwise). Messages go to standard output, one line each.
int runCommand(std::string_view commandLine);

}  // namespace rp::shell
