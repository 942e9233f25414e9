// The keys contract: the same key, as a terminal sends it and as a console
// key record gives it, is the same key event for the keyboard watch. Each
// row holds both hosts' spellings of one key and the event both must give.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/key_record.h"

namespace rp {
namespace {

constexpr uint32_t kCtrl = winkey::kLeftCtrlPressed;
constexpr uint32_t kAlt = winkey::kLeftAltPressed;

struct Spelling {
  std::optional<std::string> terminal;  // none: a terminal cannot send the key
  KeyRecord record;
};

KeyRecord record(uint16_t virtualKey, uint16_t scanCode, char16_t character, uint32_t state) {
  KeyRecord r;
  r.virtualKey = virtualKey;
  r.scanCode = scanCode;
  r.character = character;
  r.controlState = state;
  return r;
}

struct Row {
  const char* key;
  Spelling spelling;
  Key event;
  bool ctrl;
  bool alt;
};

const Row kRows[] = {
    {"Ctrl+C, the break", {"\x03", record('C', 0x2E, 0x03, kCtrl)}, Key::kBreak, true, false},
    {"Ctrl+S, the pause", {"\x13", record('S', 0x1F, 0x13, kCtrl)}, Key::kNumLock, true, false},
    {"Ctrl+P, the echo", {"\x10", record('P', 0x19, 0x10, kCtrl)}, Key::kPrintScreen, true,
     false},
    {"Alt+Ctrl+C", {"\x1B\x03", record('C', 0x2E, 0, kCtrl | kAlt)}, Key::kBreak, true, true},
    {"Alt+Ctrl+S", {"\x1B\x13", record('S', 0x1F, 0, kCtrl | kAlt)}, Key::kNumLock, true, true},
    {"Insert", {"\x1B[2~", record(winkey::kInsert, 0x52, 0, 0)}, Key::kInsert, false, false},
    {"Ctrl+Insert", {"\x1B[2;5~", record(winkey::kInsert, 0x52, 0, kCtrl)}, Key::kInsert, true,
     false},
    {"F9", {"\x1B[20~", record(winkey::kF9, 0x43, 0, 0)}, Key::kF9, false, false},
    {"a letter", {"a", record('A', 0x1E, 'a', 0)}, Key::kOther, false, false},
    {"Ctrl+A", {"\x01", record('A', 0x1E, 0x01, kCtrl)}, Key::kOther, true, false},
    {"Alt+x", {"\x1Bx", record('X', 0x2D, 'x', kAlt)}, Key::kOther, false, true},
    {"Enter", {"\r", record(0x0D, 0x1C, '\r', 0)}, Key::kOther, false, false},
    {"Shift alone", {std::nullopt, record(winkey::kShift, 0x2A, 0, 0)}, Key::kShift, false,
     false},
    {"Caps Lock", {std::nullopt, record(winkey::kCapital, 0x3A, 0, 0)}, Key::kCapsLock, false,
     false},
};

TEST(KeysContract, TheSameKeyFromEitherHostIsTheSameEvent) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    if (row.spelling.terminal) {
      const std::string& bytes = *row.spelling.terminal;
      DecodedKey decoded;
      EXPECT_EQ(decodeKey(bytes, true, &decoded), bytes.size());
      EXPECT_EQ(decoded.event.key, row.event) << "terminal";
      EXPECT_EQ(decoded.event.ctrl, row.ctrl) << "terminal";
      EXPECT_EQ(decoded.event.alt, row.alt) << "terminal";
    }
    KeyEvent event;
    char bytes[kRecordKeyBytes];
    EXPECT_EQ(decodeKeyRecord(row.spelling.record, &event, bytes), 1);
    EXPECT_EQ(event.key, row.event) << "console";
    EXPECT_EQ(event.ctrl, row.ctrl) << "console";
    EXPECT_EQ(event.alt, row.alt) << "console";
  }
}

}  // namespace
}  // namespace rp
