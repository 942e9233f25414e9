/*
 * Loops over WriteFile until the run is written, sleeping before a retry when a call succeeds with
 * nothing taken.
 */
#include "platform/windows_write_all.h"

namespace rp {
namespace {

constexpr DWORD kFullPipeWaitMs = 1;
// Keeps the narrowing of n to DWORD exact.
constexpr size_t kLargestPiece = size_t{1} << 30;

}  // namespace

bool writeAllToHandle(HANDLE h, const char* bytes, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    const DWORD piece = static_cast<DWORD>(n > kLargestPiece ? kLargestPiece : n);
    if (!WriteFile(h, bytes, piece, &put, nullptr)) return false;
    if (put == 0) {
      Sleep(kFullPipeWaitMs);
      continue;
    }
    bytes += put;
    n -= put;
  }
  return true;
}

}  // namespace rp
