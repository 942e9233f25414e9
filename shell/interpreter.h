// The command interpreter: "/C" and one command line.
#pragma once

#include <string_view>

namespace rp::shell {

// Runs one command line (shell/command_parser.h gives its syntax); returns
// the exit status (0 when the command worked, 1 otherwise). Messages go to
// standard output, one line each.
//
// The only command is copy (the word in any case) with exactly one source
// and one destination (shell/copy_command.h). A line with a misplaced or
// unclosed quotation mark, or with another number of operands, copies
// nothing and fails with a message. Any other command word fails with
// "Befehl oder Dateiname nicht gefunden". A line of blanks only is no
// command: nothing happens and the status is 0.
int runCommand(std::string_view commandLine);

}  // namespace rp::shell
