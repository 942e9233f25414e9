// The temporary file that a copy writes on Windows before it takes the
// destination's place.
//
// At most one temporary file is pending at a time. While it is pending, the
// console's events that end the process (Ctrl+C, Ctrl+Break, the close of
// the console, logoff, shutdown) remove it first, so that an interrupted
// copy leaves nothing behind.
#pragma once

#include <windows.h>

#include <string>

namespace rp::shell {

// Creates a new, empty file with a fresh name in the directory of path
// (never an existing file), open for writing. On success makes it the
// pending temporary file and returns its handle; otherwise returns
// INVALID_HANDLE_VALUE with the system's error in *error.
HANDLE createTempBeside(const std::string& path, DWORD* error);

// Closes file and renames the pending temporary file onto path, replacing
// what is there (MoveFileExW). Returns 0, or the system's error, in which
// case the temporary file is removed. Either way nothing is pending
// afterwards.
DWORD commitTemp(HANDLE file, const std::string& path);

// Closes file and removes the pending temporary file; nothing is pending
// afterwards.
void discardTemp(HANDLE file);

}  // namespace rp::shell
