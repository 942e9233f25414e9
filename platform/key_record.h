// The keys in a Windows console's key records.
//
// Pure, and free of Windows headers, so that it is tested on every build: a
// function from the fields of one KEY_EVENT_RECORD to the key event that the
// key handler takes. Windows' own stand-ins for the PC's key combinations are
// decoded here: Ctrl+C is Ctrl+Break, Ctrl+S (and the Pause key) the pause
// Ctrl+NumLock, Ctrl+P Ctrl+PrtSc; LEFT_ALT_PRESSED or RIGHT_ALT_PRESSED is
// Alt held; Insert, F9, Shift, Ctrl, Alt, Caps Lock, Scroll Lock and Num
// Lock by their virtual key codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace rp {

// The fields of a KEY_EVENT_RECORD.
struct KeyRecord {
  bool keyDown = true;
  uint16_t repeatCount = 1;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  char16_t character = 0;     // uChar.UnicodeChar
  uint32_t controlState = 0;  // dwControlKeyState
};

// The values of the Windows names that the decoder looks at.
namespace winkey {
constexpr uint32_t kRightAltPressed = 0x0001;
constexpr uint32_t kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004;
constexpr uint32_t kLeftCtrlPressed = 0x0008;
constexpr uint16_t kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13;
constexpr uint16_t kCapital = 0x14, kSnapshot = 0x2C, kInsert = 0x2D, kF9 = 0x78;
constexpr uint16_t kNumLock = 0x90, kScroll = 0x91;
constexpr uint16_t kLeftShift = 0xA0, kRightShift = 0xA1, kLeftControl = 0xA2;
constexpr uint16_t kRightControl = 0xA3, kLeftMenu = 0xA4, kRightMenu = 0xA5;
}  // namespace winkey

// What a key puts into the keyboard buffer, as the BIOS keeps a key: its
// character (00h for none, or one beyond 7Fh) and its scan code.
constexpr size_t kRecordKeyBytes = 2;

// Decodes record into *event and returns how many presses of the key it
// stands for (its repeat count, at least 1, at most 16), or 0 when it is no
// key press (a release). event->bytes points into bytes, which must have
// room for kRecordKeyBytes: empty for Shift, Ctrl, Alt and the lock keys,
// which put nothing into the keyboard buffer.
int decodeKeyRecord(const KeyRecord& record, KeyEvent* event, char* bytes);

}  // namespace rp
