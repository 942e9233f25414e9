/*
 * Runs decodeKeyRecord() over a table of hand-made console records and compares the press count
 * and the whole key event. Small helpers build the records by value, so a row can wrap one in
 * another to make a release or a repeat. The rows share no state, and a failed expectation does
 * not stop the later ones.
 */
#include "platform/key_record.h"

#include <gtest/gtest.h>

#include <string>

namespace rp {
namespace {

constexpr uint32_t kLeftCtrl = winkey::kLeftCtrlPressed;
constexpr uint32_t kLeftAlt = winkey::kLeftAltPressed;
constexpr uint32_t kRightAlt = winkey::kRightAltPressed;

// Leaves keyDown true and repeatCount 1 from KeyRecord's defaults, which is why a plain row
// expects 1 press.
KeyRecord down(uint16_t virtualKey, uint16_t scanCode, char16_t character, uint32_t state) {
  KeyRecord r;
  r.virtualKey = virtualKey;
  r.scanCode = scanCode;
  r.character = character;
  r.controlState = state;
  return r;
}

// Changes only keyDown. The release of Ctrl+C thus still carries 03h and the Ctrl bit, and must
// give no break all the same.
KeyRecord released(KeyRecord r) {
  r.keyDown = false;
  return r;
}

KeyRecord repeated(KeyRecord r, uint16_t count) {
  r.repeatCount = count;
  return r;
}

// The records as the console gives them (virtual key, scan code, character,
// control state), and what the key handler is told.
TEST(KeyRecord, EachRecordAsTheKeyItStandsFor) {
  struct Case {
    const char* what;
    KeyRecord record;
    int presses;
    Key key;
    bool ctrl, alt;
    // Owned and compared with its length, since 00h is a real value here: two zero bytes are a
    // key, an empty string is none.
    std::string bytes;
  };
  // Texts with a 00h in them give their length, as a plain literal would end at the zero: "\0\x52"
  // would be empty instead of 2 bytes. With Ctrl+Alt+C the character is 0, so the virtual key 'C'
  // makes the break; Alt+C has 'c' and no Ctrl bit, so it stays kOther. The umlaut, E4h, is beyond
  // 7Fh and is kept as 00h.
  const Case cases[] = {
      {"Ctrl+C", down('C', 0x2E, 0x03, kLeftCtrl), 1, Key::kBreak, true, false, {"\x03\x2E", 2}},
      {"Ctrl+S", down('S', 0x1F, 0x13, kLeftCtrl), 1, Key::kNumLock, true, false, "\x13\x1F"},
      {"Ctrl+P", down('P', 0x19, 0x10, kLeftCtrl), 1, Key::kPrintScreen, true, false,
       "\x10\x19"},
      {"Alt held with a letter", down('X', 0x2D, 'x', kLeftAlt), 1, Key::kOther, false, true,
       "x\x2D"},
      {"Right Alt with a letter", down('X', 0x2D, 'x', kRightAlt), 1, Key::kOther, false, true,
       "x\x2D"},
      {"Insert", down(winkey::kInsert, 0x52, 0, 0), 1, Key::kInsert, false, false,
       {"\0\x52", 2}},
      {"Ctrl+Insert", down(winkey::kInsert, 0x52, 0, kLeftCtrl), 1, Key::kInsert, true, false,
       {"\0\x52", 2}},
      {"F9", down(winkey::kF9, 0x43, 0, 0), 1, Key::kF9, false, false, {"\0\x43", 2}},
      {"Alt+F9", down(winkey::kF9, 0x43, 0, kLeftAlt), 1, Key::kF9, false, true, {"\0\x43", 2}},
      {"a plain letter", down('A', 0x1E, 'a', 0), 1, Key::kOther, false, false, "a\x1E"},
      {"an umlaut, beyond 7Fh", down(0, 0, u'\u00e4', 0), 1, Key::kOther, false, false,
       {"\0\0", 2}},
      {"Enter is no Ctrl key", down(0x0D, 0x1C, 0x0D, 0), 1, Key::kOther, false, false,
       "\r\x1C"},
      {"a key held down", repeated(down('A', 0x1E, 'a', 0), 3), 3, Key::kOther, false, false,
       "a\x1E"},
      {"Ctrl alone", down(winkey::kControl, 0x1D, 0, kLeftCtrl), 1, Key::kCtrl, true, false, ""},
      {"Alt alone", down(winkey::kMenu, 0x38, 0, kLeftAlt), 1, Key::kAlt, false, true, ""},
      {"Shift alone", down(winkey::kShift, 0x2A, 0, 0x10), 1, Key::kShift, false, false, ""},
      {"Ctrl+Alt+C gives no character", down('C', 0x2E, 0, kLeftCtrl | kLeftAlt), 1,
       Key::kBreak, true, true, {"\0\x2E", 2}},
      {"Alt+C is no break", down('C', 0x2E, 'c', kLeftAlt), 1, Key::kOther, false, true,
       "c\x2E"},
      {"the Pause key", down(winkey::kPause, 0x45, 0, 0), 1, Key::kNumLock, true, false,
       {"\0\x45", 2}},
      {"Num Lock", down(winkey::kNumLock, 0x45, 0, 0), 1, Key::kNumLock, false, false, ""},
      {"Caps Lock", down(winkey::kCapital, 0x3A, 0, 0), 1, Key::kCapsLock, false, false, ""},
      {"a key release", released(down('A', 0x1E, 'a', 0)), 0, Key::kOther, false, false, ""},
      {"the release of Ctrl+C", released(down('C', 0x2E, 0x03, kLeftCtrl)), 0, Key::kOther,
       false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyEvent event;
    event.key = Key::kInsert;  // overwritten whatever the record
    // No row expects '?', so a byte that the decoder counts but does not write shows up. The array
    // must outlive the comparison below, because event.bytes points into it.
    char bytes[kRecordKeyBytes] = {'?', '?'};
    EXPECT_EQ(decodeKeyRecord(c.record, &event, bytes), c.presses);
    EXPECT_EQ(event.key, c.key);
    EXPECT_EQ(event.ctrl, c.ctrl);
    EXPECT_EQ(event.alt, c.alt);
    EXPECT_EQ(std::string(event.bytes), c.bytes);
  }
}

}  // namespace
}  // namespace rp
