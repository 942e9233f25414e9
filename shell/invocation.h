// How the interpreter is called: "ruleport-shell /C COMMANDLINE".
#pragma once

#include <string>

namespace rp::shell {

// Takes the command line that follows "/C" (or "/c") from the way the host
// passes it: on POSIX the one argument after "/C", bytes unchanged; on
// Windows the rest of the process's own command line after "/C" and one
// blank, bytes unchanged, since the C runtime's splitting of it into
// arguments would remove quotation marks. Also prepares the host for the
// command (a reader of standard output that goes away must not end it; no
// dialog box ever asks the user about a drive; on POSIX, memory that runs
// out ends the command with "Nicht genügend Arbeitsspeicher" and no
// temporary file left).
// Returns false, having written the usage line to standard error, when the
// call has another form (on Windows also when the command line holds a
// character that the active code page cannot hold).
bool takeCommandLine(int argc, char** argv, std::string* commandLine);

}  // namespace rp::shell
