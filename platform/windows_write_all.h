// Writing a whole run of bytes to a Windows handle.
#pragma once

#include <windows.h>

#include <cstddef>

namespace rp {

// Writes all n bytes to h, in as many pieces as the system takes. A write
// that takes nothing without failing (a pipe in no-wait mode that is full)
// is tried again after a short wait, as a pipe that waits would be waited
// for: nothing is dropped. Returns false at the first failed write (a
// reader that left), with the rest unwritten.
bool writeAllToHandle(HANDLE h, const char* bytes, size_t n);

}  // namespace rp
