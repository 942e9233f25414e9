// Opening the program's output files on Windows: what stands at the name is
// looked at before anything is opened for writing.
#pragma once

#include <windows.h>

#include <string>

namespace rp {

// Opens the file at wide (a full system name, windows_names.h) with access
// (GENERIC_WRITE, with GENERIC_READ too where asked), sharing reading and
// writing, and stores the handle (not inherited) in *out. With create a
// missing file is made with normal attributes and an existing one is cut
// to nothing; without it a missing file is ERROR_FILE_NOT_FOUND. Returns
// ERROR_SUCCESS or the Windows error.
//
// What stands at the name is looked at first through a handle that opens
// no data (no pipe waits for its other end, no device acts), and refused
// with ERROR_ACCESS_DENIED unless it is a plain disk file: a directory, a
// pipe, a device, and every link (a symbolic link, a junction, any reparse
// point, also one that leads to a plain file, also one that leads nowhere)
// are never opened for writing. Windows has no directory in which an entry
// made by another user can be told from the user's own, and no program
// here needs its output to go through a link. A host that follows its own
// links without showing them (wine with the links of the Unix side) is
// caught by the file's own full name, which then is not the name asked
// for. The file opened is the one looked at: reopened through its handle,
// and checked again.
DWORD openOutputFile(const std::wstring& wide, DWORD access, bool create, HANDLE* out);

}  // namespace rp
