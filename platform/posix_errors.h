// Host errors in the system's terms.
#pragma once

#include "platform/dos.h"

namespace rp {

// The DOS error or critical error that a DOS user would recognise for the
// host error number err (an errno value):
//   ENOENT 2; ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4;
//   EACCES, EPERM, EISDIR, EEXIST, and a full disk or directory met while
//   opening (ENOSPC, EDQUOT, EFBIG, EOVERFLOW) 5; EBADF 6; ENOMEM 8;
//   ENOEXEC 11; ETXTBSY, EBUSY 32;
//   critical errors: EROFS write-protected, ENXIO and ENODEV invalid unit,
//   ENOMEDIUM drive not ready, EMEDIUMTYPE unrecognised medium (where the
//   host has them), EPIPE write fault, EIO and every other error general
//   failure.
// A full disk met while writing is not an error but a short write; the
// caller handles that before asking here.
Status statusFromErrno(int err);

}  // namespace rp
