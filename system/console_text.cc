/*
 * Collects message pieces in a fixed buffer; send() writes them in one call and empties it for
 * reuse.
 */
#include "system/console_text.h"

#include <algorithm>

#include "system/process.h"

namespace rp {

ConsoleText& ConsoleText::operator<<(std::string_view bytes) {
  // With 250 of 256 bytes used, a 10-byte piece adds only 6.
  size_t n = std::min(bytes.size(), sizeof bytes_ - size_);
  std::copy_n(bytes.data(), n, bytes_ + size_);
  size_ += n;
  return *this;
}

void ConsoleText::send(Process& p) {
  p.machine.display.flush();
  p.machine.console.write(std::string_view(bytes_, size_));
  p.machine.console.flush();
  size_ = 0;
}

void writeConsoleText(Process& p, std::string_view bytes) {
  ConsoleText text;
  text << bytes;
  text.send(p);
}

}  // namespace rp
