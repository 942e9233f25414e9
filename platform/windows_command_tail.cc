/*
 * Cuts the program's name off a command line and returns a view into the caller's bytes, without a
 * copy.
 */
#include "platform/windows_command_tail.h"

namespace rp {

std::string_view commandTailOf(std::string_view commandLine) {
  size_t end;
  if (!commandLine.empty() && commandLine.front() == '"') {
    end = commandLine.find('"', 1);
    // An unclosed quotation mark leaves an empty tail.
    end = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(" \t");
    if (end == std::string_view::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

}  // namespace rp
