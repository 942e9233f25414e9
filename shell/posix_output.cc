/*
 * Builds the whole line in memory, converted for a terminal and unchanged otherwise, then writes
 * it out, going on after partial writes.
 */
#include "shell/output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"

namespace rp::shell {

void writeMessageLine(std::string_view text) {
  static const bool toTerminal = isatty(STDOUT_FILENO) == 1;
  std::string line;
  if (toTerminal) {
    // Sized for the longest glyphs first, then cut to the end that cp437ToUtf8() returns.
    line.resize(kMaxGlyphBytes * text.size());
    line.resize(static_cast<size_t>(cp437ToUtf8(text, line.data()) - line.data()));
  } else {
    line.assign(text);
  }
  line += "\r\n";
  for (size_t done = 0; done < line.size();) {
    const ssize_t put = write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

}  // namespace rp::shell
