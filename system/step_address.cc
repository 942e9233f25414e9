/*
 * Fills the nine characters of a step address in place, without a closing zero byte.
 */
#include "system/step_address.h"

#include <cstdint>

namespace rp {
namespace {

constexpr uint16_t kCodeSegment = 0x1000;
constexpr uint16_t kBytesPerStep = 0x10;

void putHex(uint16_t value, char* out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Runs from the right, lowest digit first, and always writes four digits, which keeps leading
  // zeros.
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

}  // namespace

StepAddress stepAddress(Step step) {
  StepAddress address;
  putHex(kCodeSegment, address.bytes.data());
  address.bytes[4] = ':';
  // Step::kWriteField + 11 is CBh, which gives the offset 0CB0h.
  putHex(static_cast<uint16_t>(static_cast<uint16_t>(step) * kBytesPerStep),
         address.bytes.data() + 5);
  return address;
}

}  // namespace rp
