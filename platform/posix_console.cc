// Direct console output to standard output.
//
// To a terminal the bytes are shown as code page 437 glyphs in UTF-8 (BEL,
// BS, TAB, LF and CR still act); to anything else they go out unchanged.
// Bytes are collected and sent with write(2) when the buffer is full, at
// flush(), and before the display, the keyboard's waits, the interpreter or
// the end write anything; the display's own collected output goes out before
// the console's first byte.
#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/posix_terminal.h"

namespace rp {
namespace {

class PosixConsole final : public Console {
 public:
  PosixConsole() : toTerminal_(::isatty(STDOUT_FILENO) == 1) { giveByteRoom(); }

  void write(std::string_view bytes) override {
    takeByteRoom();
    // A few bytes to anything but a terminal, which is most writes there.
    if (!toTerminal_ && bytes.size() <= sizeof buffer_ - used_) {
      for (char byte : bytes) buffer_[used_++] = byte;
      giveByteRoom();
      return;
    }
    writePieces(bytes);
    giveByteRoom();
  }

  void flush() override {
    takeByteRoom();
    send();
    giveByteRoom();
  }

 private:
  // The bytes that putByte() stored count as collected; it stores no more
  // until giveByteRoom().
  void takeByteRoom() {
    if (nextByte_ != nullptr) used_ = static_cast<size_t>(nextByte_ - buffer_);
    nextByte_ = nullptr;
    byteRoom_ = 0;
  }
  // Bytes to anything but a terminal go out unchanged: putByte() may store
  // them behind those collected.
  void giveByteRoom() {
    if (toTerminal_) return;
    nextByte_ = buffer_ + used_;
    byteRoom_ = sizeof buffer_ - used_;
  }

  void writePieces(std::string_view bytes) {
    if (bytes.empty()) return;
    if (toTerminal_) terminal::settleDisplay();
    while (!bytes.empty()) {
      size_t room = sizeof buffer_ - used_;
      if (toTerminal_) room /= kMaxGlyphBytes;
      if (room == 0) {
        send();
        continue;
      }
      std::string_view piece = bytes.substr(0, room);
      if (toTerminal_) {
        used_ = static_cast<size_t>(cp437ToUtf8KeepingControls(piece, buffer_ + used_) - buffer_);
      } else {
        std::memcpy(buffer_ + used_, piece.data(), piece.size());
        used_ += piece.size();
      }
      bytes.remove_prefix(piece.size());
    }
  }

  void send() {
    if (used_ == 0) return;
    size_t n = used_;
    used_ = 0;
    terminal::writeAll(STDOUT_FILENO, std::string_view(buffer_, n));
  }

  bool toTerminal_;
  char buffer_[8192];
  size_t used_ = 0;
};

PosixConsole& console() {
  static PosixConsole c;
  return c;
}

}  // namespace

Console& posixConsole() { return console(); }

void terminal::flushConsole() { console().flush(); }

}  // namespace rp
