// DOS names on the host file system.
//
// There is one drive, C:, whose root is the host's "/"; its current
// directory is the host's working directory. '\' and '/' both separate
// components; "." and ".." work as usual. Each component is matched against
// the entries of its directory case-insensitively (letters a-z only; other
// bytes compare exactly): an entry spelt exactly as asked wins, else the
// first match in byte order.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace rp {

// Resolves name (absolute, drive-relative or relative to the working
// directory) to a host path. Every directory component must exist
// (kPathNotFound otherwise; another drive letter gives kInvalidDrive). The
// last component is matched when an entry matches it; otherwise the host
// path ends in the component as given, so that a file created there gets
// the name as written. An empty name gives kFileNotFound.
Status resolveDosName(std::string_view name, std::string* hostPath);

// The working directory as a DOS current directory ("WORK\MAIN", no drive,
// no leading backslash; empty for the root).
std::string dosCurrentDirectory();

}  // namespace rp
