// The command tail of a Windows process.
#pragma once

#include <string_view>

namespace rp {

// What follows the program's name in a process's command line
// (GetCommandLineW as bytes), by the Windows rule for the first argument: a name in
// quotation marks runs to the closing one (or the end), any other up to the
// first blank or tab. The rest is returned as it stands, the blank that
// separates it included, as DOS passes a command tail.
std::string_view commandTailOf(std::string_view commandLine);

}  // namespace rp
