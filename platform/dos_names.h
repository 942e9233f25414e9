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
// A name within the working directory (a relative one, or a full one that
// begins with the working directory's DOS spelling) gives a path relative
// to it: "." for the directory itself, "./ENTRY..." below it. So the
// working directory is reached by identity, whatever bytes its own name
// holds and however long its full name is.
Status resolveDosName(std::string_view name, std::string* hostPath);

// The working directory as a DOS current directory ("WORK\MAIN", no drive,
// no leading backslash; empty for the root).
std::string dosCurrentDirectory();

}  // namespace rp
