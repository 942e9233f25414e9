// The host's conventions for a command-line program, an addition to the
// program's own flow: a command line that is exactly "--help" or
// "--version" asks for the usage text or the version line on standard
// output, and no run at all (no screen clear, no banner, no key wait).
// Every other command line names a filter file as before; a file called
// "--help" is named "./--help".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host_machine.h"

namespace rp {

// The text that the arguments (after the program's name) ask for, or
// nothing when they are a run's; help says what differs by host, its
// helpSwitch included, which asks for the usage text as "--help" does.
std::optional<std::string> hostOptionText(const std::vector<std::string>& arguments, const HostHelp& help);

// Writes text to standard output; returns the exit status: 0, or 1 with a
// line on standard error when it could not be written whole.
int writeHostOptionText(const std::string& text);

}  // namespace rp
