/*
 * Cuts the first key off the bytes a terminal has sent, keeping nothing between calls. The first
 * byte or two choose the path: a character, a control sequence, ESC O, or ESC before another key.
 * Each path has single() fill in the key and then adds what it found itself. A length of 0 means
 * nothing was consumed or written, so the caller must come back with the same bytes and more.
 */
#include "platform/key_decoder.h"

#include <cstdint>

namespace rp {
namespace {

constexpr char kEsc = '\033';

// Resets the whole of *key, so callers set their own findings only after this call. It needs 1 <=
// n <= bytes.size().
size_t single(std::string_view bytes, size_t n, DecodedKey* key) {
  *key = DecodedKey{};
  key->event.bytes = bytes.substr(0, n);
  if (n != 1) return n;
  auto c = static_cast<uint8_t>(bytes[0]);
  switch (c) {
    case 0x03:
      key->event.key = Key::kBreak;
      break;
    case 0x13:
      key->event.key = Key::kNumLock;
      break;
    case 0x10:
      key->event.key = Key::kPrintScreen;
      break;
    default:
      break;
  }
  bool ownKey = c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B;
  key->event.ctrl = c < 0x20 && !ownKey;
  return 1;
}

// A UTF-8 character as one key.
size_t character(std::string_view bytes, bool atEnd, DecodedKey* key) {
  auto lead = static_cast<uint8_t>(bytes[0]);
  size_t need = 1;
  // C0, C1, F5 to FF and a stray continuation byte fit no range and stay keys of one byte.
  if (lead >= 0xC2 && lead <= 0xDF) need = 2;
  if (lead >= 0xE0 && lead <= 0xEF) need = 3;
  if (lead >= 0xF0 && lead <= 0xF4) need = 4;
  size_t have = 1;
  while (have < need && have < bytes.size() &&
         (static_cast<uint8_t>(bytes[have]) & 0xC0) == 0x80) {
    ++have;
  }
  // Waits only if the bytes ran out: E2 82 gives 0, but E2 82 'a' gives 2 and leaves 'a' for the
  // next call.
  if (have < need && have == bytes.size() && !atEnd) return 0;
  return single(bytes, have, key);
}

// The numbers of a CSI parameter string "a;b".
void parameters(std::string_view text, int* first, int* second, int* count) {
  int values[2] = {0, 0};
  int n = text.empty() ? 0 : 1;
  for (char c : text) {
    if (c == ';') {
      if (n == 2) {
        *count = 3;  // more than two: matches nothing
        return;
      }
      ++n;
    } else if (c >= '0' && c <= '9') {
      int& v = values[n - 1];
      // Further digits are dropped from 10000 on, so a value ends at 99999 at most and cannot
      // overflow.
      if (v < 10000) v = v * 10 + (c - '0');
    } else {
      *count = 3;
      return;
    }
  }
  *first = values[0];
  *second = values[1];
  *count = n;
}

size_t controlSequence(std::string_view bytes, bool atEnd, DecodedKey* key) {
  size_t i = 2;
  while (i < bytes.size() && i < kMaxKeyBytes) {
    auto c = static_cast<uint8_t>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F) return single(bytes, i, key);  // broken off
    ++i;
  }
  // Tested before the wait below, or a 32-byte buffer with no final byte would ask for more for
  // ever.
  if (i >= kMaxKeyBytes) return single(bytes, kMaxKeyBytes, key);
  if (i == bytes.size()) return atEnd ? single(bytes, i, key) : 0;
  size_t n = i + 1;
  single(bytes, n, key);
  int first = 0, second = 0, count = 0;
  parameters(bytes.substr(2, i - 2), &first, &second, &count);
  char final = bytes[i];
  if (final == '~' && (count == 1 || count == 2)) {
    if (first == 2) key->event.key = Key::kInsert;
    if (first == 20) key->event.key = Key::kF9;
    if (count == 2 && second >= 2) {
      // ESC[2;5~ has 5 - 1 = 4, Ctrl alone; ESC[20;3~ has 2, Alt alone.
      int modifiers = second - 1;  // 1 Shift, 2 Alt, 4 Ctrl
      key->event.alt = (modifiers & 2) != 0;
      key->event.ctrl = (modifiers & 4) != 0;
    }
  } else if (final == 'R' && count == 2 && first > 0 && second > 0) {
    key->cursorReport = true;
    key->row = first;
    key->column = second;
  }
  return n;
}

size_t decode(std::string_view bytes, bool atEnd, DecodedKey* key, bool altPrefix) {
  if (bytes.empty()) return 0;
  if (bytes[0] != kEsc) return character(bytes, atEnd, key);
  if (bytes.size() == 1) return atEnd ? single(bytes, 1, key) : 0;
  if (bytes[1] == '[') return controlSequence(bytes, atEnd, key);
  if (bytes[1] == 'O' && bytes.size() >= 3) return single(bytes, 3, key);
  if (bytes[1] == 'O' && !atEnd) return 0;
  if (!altPrefix) return single(bytes, 1, key);
  // ESC in front of a key: that key with Alt held.
  DecodedKey inner;
  // With altPrefix false the recursion goes one level deep: in ESC ESC x the inner ESC is a key by
  // itself, the result is 2, and x is left over.
  size_t n = decode(bytes.substr(1), atEnd, &inner, false);
  if (n == 0) return 0;
  *key = inner;
  key->cursorReport = false;
  key->event.alt = true;
  // The inner view starts after the ESC, so it is widened to cover all n + 1 bytes.
  key->event.bytes = bytes.substr(0, n + 1);
  return n + 1;
}

}  // namespace

size_t decodeKey(std::string_view bytes, bool atEnd, DecodedKey* key) {
  return decode(bytes, atEnd, key, true);
}

}  // namespace rp
