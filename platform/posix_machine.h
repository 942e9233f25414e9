// The POSIX machine: the platform that the ruleport executable runs on.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace rp {

// One of each POSIX implementation, made on the first call. Before
// anything else it notes the signals ignored at the start
// (posix_inherited_signals.h) and opens those of descriptors 0, 1 and 2
// that are closed on /dev/null.
Machine posixMachine(int argc, char** argv);

// Pieces of the POSIX machine, each made on its first call.
Files& posixFiles();
Printer& posixPrinter();
// Notes the name the program was started by (argv[0]), from which it finds
// the interpreter installed beside it where the host cannot say otherwise.
void noteStartName(const char* name);
// Runs program (a DOS name resolved by dos_names.h; nothing for the
// interpreter installed beside the executable) with "/C" and command,
// SIGINT at its default in the child, and waits for it.
Status posixExecute(std::optional<std::string_view> program, std::string_view command,
                    int* exitStatus);

}  // namespace rp
