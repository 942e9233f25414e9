// Texts and the text store.
//
// A Text is a byte string of 0 to 32,767 bytes. Its bytes live in the text
// store, a fixed arena of kTextStoreCapacity bytes, or in static storage for
// the program's literals. Bytes pass through unchanged.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "textio/block_copy.h"

namespace rp {

struct TextIo;

using Text = std::string_view;

constexpr size_t kTextMaxLength = 32767;
// Holds every record of an ordinary filter file with room to spare: twelve
// fields of the longest length and the first line fit in it.
constexpr size_t kTextStoreCapacity = 512 * 1024;

// A bump arena. Texts are made at the top; release() drops everything made
// since a mark, which is how a record's fields give their room back to the
// next record. Behind its last byte lie kBlockSlack bytes more, so that
// whole blocks may be read past the end of any text in it and written past
// its room (see textio/block_copy.h).

class TextStore {
 public:
  explicit TextStore(size_t capacity = kTextStoreCapacity);

  // True when bytes lies in the store.
  bool holds(const char* bytes) const {
    return bytes >= bytes_.get() && bytes < bytes_.get() + capacity_;
  }
  const char* begin() const { return bytes_.get(); }
  size_t capacity() const { return capacity_; }
  size_t mark() const { return top_; }
  void release(size_t mark) { top_ = mark; }
  size_t room() const { return capacity_ - top_; }
  char* top() { return bytes_.get() + top_; }
  // REQUIRES: n <= room().
  void advance(size_t n) { top_ += n; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_;
  size_t top_ = 0;
};

// Builds one text at the top of the store, in pieces. Only one text is built
// at a time.
struct TextBuilder {
  char* start = nullptr;
  size_t length = 0;
  size_t limit = 0;  // the most bytes it may hold: a Text's length, or the store's room
};

// Raises the error of a text that cannot take n more bytes: 5 when it would
// grow beyond 32,767 bytes, else 14, the store having no room for them.
[[noreturn]] void raiseTextFull(TextIo& p, const TextBuilder& text, size_t n);

inline TextBuilder beginText(TextStore& store) {
  size_t room = store.room();
  return TextBuilder{store.top(), 0, room < kTextMaxLength ? room : kTextMaxLength};
}
TextBuilder beginText(TextIo& p);

// Appends n bytes. Raises error 5 when the text would grow beyond 32,767
// bytes and error 14 when the store has no room for them.
inline void appendToText(TextIo& p, TextBuilder& text, const char* bytes, size_t n) {
  if (n > text.limit - text.length) raiseTextFull(p, text, n);
  if (n == 0) return;  // an empty Text may have no bytes at all
  std::memcpy(text.start + text.length, bytes, n);
  text.length += n;
}

// Ends the text and returns it; its bytes stay in the store.
inline Text finishText(TextStore& store, TextBuilder& text) {
  store.advance(text.length);
  Text result(text.start, text.length);
  text = TextBuilder{};
  return result;
}
Text finishText(TextIo& p, TextBuilder& text);

// A copy of text without its trailing blanks (20h only); no room is taken.
Text withoutTrailingBlanks(Text text);
// A copy of text without blanks at both ends.
Text withoutBlanks(Text text);

}  // namespace rp
