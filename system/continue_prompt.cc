#include "system/continue_prompt.h"

#include "system/console_text.h"
#include "system/messages.h"
#include "system/process.h"

namespace rp {
namespace {

// 200 passes of an empty count-down from 1000. The counter is volatile so
// that the compiler keeps the loop.
void pause() {
  for (int pass = 0; pass < 200; ++pass) {
    volatile int count = 1000;
    while (count > 0) count = count - 1;
  }
}

}  // namespace

void showContinuePrompt(Process& p) {
  ConsoleText prompt;
  prompt << kConsoleLineEnd << messageOfCode(message::kContinuePrompt);
  prompt.send(p);
  pause();
  Keyboard& keyboard = p.machine.keyboard;
  keyboard.clearBuffer();
  keyboard.readKey();
  writeConsoleText(p, kConsoleLineEnd);
}

}  // namespace rp
