// The text store: the arena that the program's texts are made in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rp {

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
    // One unsigned compare: an address below the store wraps round above it.
    return reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(bytes_.get()) <
           capacity_;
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

}  // namespace rp
