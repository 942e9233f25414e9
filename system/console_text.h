// A fatal message or prompt, put together in a fixed buffer and handed to
// the console in one piece.
#pragma once

#include <cstddef>
#include <string_view>

namespace rp {

struct Process;

inline constexpr std::string_view kConsoleLineEnd = "\r\n";

class ConsoleText {
 public:
  // Appends bytes; what goes beyond the buffer is dropped (no message of
  // the table comes near it).
  ConsoleText& operator<<(std::string_view bytes);
  // Shows what the display has collected, then writes the text to the
  // console and sends it, so that it stands behind the screen output and
  // is seen before the program waits or ends.
  void send(Process& p);

 private:
  char bytes_[256];
  size_t size_ = 0;
};

// Sends bytes as one ConsoleText.
void writeConsoleText(Process& p, std::string_view bytes);

}  // namespace rp
