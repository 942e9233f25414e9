// The copy command: one source, one destination, a binary copy.
#pragma once

#include <string_view>

namespace rp::shell {

// Copies the file named by the DOS name source onto the DOS name
// destination (resolved as platform/dos_names.h says; the file copy itself
// is shell/file_copy.h) and writes one message line: "        1 Datei(en)
// kopiert" on success, else a short line naming the problem and, where one
// name is at fault, that name as given. Returns 0 when the file was copied,
// 1 otherwise.
int runCopy(std::string_view source, std::string_view destination);

}  // namespace rp::shell
