// The keyboard buffer: the keys that the key handler passes on, as the
// BIOS keeps them: up to 15, a key that finds it full dropped. Under a lock
// that only the reader of the keys and the main thread touch.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

namespace rp {

class KeyBuffer {
 public:
  // The bytes that one key may keep; more are cut.
  static constexpr size_t kKeyBytes = 33;

  void put(std::string_view bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == kKeys) return;
    Entry& e = entries_[(first_ + count_) % kKeys];
    e.size = static_cast<uint8_t>(std::min(bytes.size(), sizeof e.bytes));
    std::memcpy(e.bytes, bytes.data(), e.size);
    ++count_;
  }
  // Takes the oldest key; false when there is none.
  bool take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) return false;
    first_ = (first_ + 1) % kKeys;
    --count_;
    return true;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    count_ = 0;
  }

 private:
  static constexpr size_t kKeys = 15;
  struct Entry {
    uint8_t size;
    char bytes[kKeyBytes];
  };
  std::mutex lock_;
  Entry entries_[kKeys];
  size_t first_ = 0, count_ = 0;
};

}  // namespace rp
