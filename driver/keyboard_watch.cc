// Placeholder until this piece is written.
#include "driver/keyboard_watch.h"
#include <cstdlib>

namespace rp {
bool handleKey(void*, const KeyEvent&) { std::abort(); }
void armKeyboardWatch(Process&) { std::abort(); }
void disarmKeyboardWatch(Process&) { std::abort(); }
void actOnKeyboard(Process&) { std::abort(); }
}  // namespace rp
