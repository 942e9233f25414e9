#include "platform/key_record.h"

#include <algorithm>
#include <string_view>

namespace rp {
namespace {

constexpr int kMostPresses = 16;

// The keys known by their virtual key code alone; kOther for the rest.
Key byVirtualKey(uint16_t virtualKey) {
  switch (virtualKey) {
    case winkey::kShift:
    case winkey::kLeftShift:
    case winkey::kRightShift:
      return Key::kShift;
    case winkey::kControl:
    case winkey::kLeftControl:
    case winkey::kRightControl:
      return Key::kCtrl;
    case winkey::kMenu:
    case winkey::kLeftMenu:
    case winkey::kRightMenu:
      return Key::kAlt;
    case winkey::kCapital:
      return Key::kCapsLock;
    case winkey::kScroll:
      return Key::kScrollLock;
    case winkey::kNumLock:
    case winkey::kPause:
      return Key::kNumLock;
    case winkey::kSnapshot:
      return Key::kPrintScreen;
    case winkey::kInsert:
      return Key::kInsert;
    case winkey::kF9:
      return Key::kF9;
    default:
      return Key::kOther;
  }
}

// Ctrl with a letter: the control character, or with Alt held as well (which
// gives no character) the letter's virtual key.
Key byControlLetter(const KeyRecord& record, bool ctrl) {
  char16_t c = record.character;
  uint16_t letter = ctrl && c == 0 ? record.virtualKey : 0;
  if (c == 0x03 || letter == 'C') return Key::kBreak;
  if (c == 0x13 || letter == 'S') return Key::kNumLock;
  if (c == 0x10 || letter == 'P') return Key::kPrintScreen;
  return Key::kOther;
}

}  // namespace

int decodeKeyRecord(const KeyRecord& record, KeyEvent* event, char* bytes) {
  *event = KeyEvent{};
  if (!record.keyDown) return 0;
  const uint32_t state = record.controlState;
  const char16_t c = record.character;
  // A control character is typed with Ctrl, but BS, TAB, CR and ESC are keys
  // of their own.
  bool controlCharacter = c != 0 && c < 0x20 && c != 0x08 && c != 0x09 && c != 0x0D && c != 0x1B;
  event->ctrl = (state & (winkey::kLeftCtrlPressed | winkey::kRightCtrlPressed)) != 0 ||
                controlCharacter;
  event->alt = (state & (winkey::kLeftAltPressed | winkey::kRightAltPressed)) != 0;
  event->key = byVirtualKey(record.virtualKey);
  if (record.virtualKey == winkey::kPause) event->ctrl = true;  // the PC's Ctrl+NumLock
  if (event->key == Key::kOther) event->key = byControlLetter(record, event->ctrl);

  // Shift, Ctrl, Alt and the lock keys put nothing into the keyboard buffer.
  bool shiftOrLock = event->key == Key::kShift || event->key == Key::kCtrl ||
                     event->key == Key::kAlt || event->key == Key::kCapsLock ||
                     event->key == Key::kScrollLock || record.virtualKey == winkey::kNumLock;
  if (!shiftOrLock) {
    bytes[0] = c < 0x80 ? static_cast<char>(c) : '\0';
    bytes[1] = static_cast<char>(record.scanCode & 0xFF);
    event->bytes = std::string_view(bytes, kRecordKeyBytes);
  }
  return std::clamp<int>(record.repeatCount, 1, kMostPresses);
}

}  // namespace rp
