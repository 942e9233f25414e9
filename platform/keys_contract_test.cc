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

// One bit of each pair is enough here; the decoder tests left and right together.
constexpr uint32_t kCtrl = winkey::kLeftCtrlPressed;
constexpr uint32_t kAlt = winkey::kLeftAltPressed;

// One key in both forms: the bytes a terminal sends and the fields of a console record.
struct Spelling {
  std::optional<std::string> terminal;  // none: a terminal cannot send the key
  KeyRecord record;
};

// There is one expected event for both hosts, and that is the contract. The key's bytes have no
// column because they differ by host: Insert is the four bytes ESC[2~ from a terminal, but 00h 52h
// from a console record.
struct Row {
  const char* key;
  Spelling spelling;
  Key event;
  bool ctrl;
  bool alt;
};

// The records name their fields in the order KeyRecord declares them, as designated initializers
// must. keyDown and repeatCount are left out and keep true and 1, so each record is one press. In
// the Alt+Ctrl rows the terminal puts ESC before the control byte, while the console gives
// character 0 and the letter is found by its virtual key.
const Row kRows[] = {
    {"Ctrl+C, the break",
     {"\x03", {.virtualKey = 'C', .scanCode = 0x2E, .character = 0x03, .controlState = kCtrl}},
     Key::kBreak, true, false},
    {"Ctrl+S, the pause",
     {"\x13", {.virtualKey = 'S', .scanCode = 0x1F, .character = 0x13, .controlState = kCtrl}},
     Key::kNumLock, true, false},
    {"Ctrl+P, the echo",
     {"\x10", {.virtualKey = 'P', .scanCode = 0x19, .character = 0x10, .controlState = kCtrl}},
     Key::kPrintScreen, true, false},
    {"Alt+Ctrl+C",
     {"\x1B\x03", {.virtualKey = 'C', .scanCode = 0x2E, .character = 0, .controlState = kCtrl | kAlt}},
     Key::kBreak, true, true},
    {"Alt+Ctrl+S",
     {"\x1B\x13", {.virtualKey = 'S', .scanCode = 0x1F, .character = 0, .controlState = kCtrl | kAlt}},
     Key::kNumLock, true, true},
    {"Insert",
     {"\x1B[2~", {.virtualKey = winkey::kInsert, .scanCode = 0x52, .character = 0, .controlState = 0}},
     Key::kInsert, false, false},
    {"Ctrl+Insert",
     {"\x1B[2;5~", {.virtualKey = winkey::kInsert, .scanCode = 0x52, .character = 0, .controlState = kCtrl}},
     Key::kInsert, true, false},
    {"F9",
     {"\x1B[20~", {.virtualKey = winkey::kF9, .scanCode = 0x43, .character = 0, .controlState = 0}},
     Key::kF9, false, false},
    {"a letter",
     {"a", {.virtualKey = 'A', .scanCode = 0x1E, .character = 'a', .controlState = 0}},
     Key::kOther, false, false},
    {"Ctrl+A",
     {"\x01", {.virtualKey = 'A', .scanCode = 0x1E, .character = 0x01, .controlState = kCtrl}},
     Key::kOther, true, false},
    {"Alt+x",
     {"\x1Bx", {.virtualKey = 'X', .scanCode = 0x2D, .character = 'x', .controlState = kAlt}},
     Key::kOther, false, true},
    {"Enter",
     {"\r", {.virtualKey = 0x0D, .scanCode = 0x1C, .character = '\r', .controlState = 0}},
     Key::kOther, false, false},
    {"Shift alone",
     {std::nullopt, {.virtualKey = winkey::kShift, .scanCode = 0x2A, .character = 0, .controlState = 0}},
     Key::kShift, false, false},
    {"Caps Lock",
     {std::nullopt, {.virtualKey = winkey::kCapital, .scanCode = 0x3A, .character = 0, .controlState = 0}},
     Key::kCapsLock, false, false},
};

TEST(KeysContract, TheSameKeyFromEitherHostIsTheSameEvent) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    // Shift and Caps Lock alone have no terminal bytes, so those rows check the console side only.
    if (row.spelling.terminal) {
      const std::string& bytes = *row.spelling.terminal;
      DecodedKey decoded;
      // With atEnd true the decoder never waits. The length must be that of the whole spelling, 5
      // for ESC[20~, as a shorter one would leave bytes behind to be read as another key.
      EXPECT_EQ(decodeKey(bytes, true, &decoded), bytes.size());
      EXPECT_EQ(decoded.event.key, row.event) << "terminal";
      EXPECT_EQ(decoded.event.ctrl, row.ctrl) << "terminal";
      EXPECT_EQ(decoded.event.alt, row.alt) << "terminal";
    }
    KeyEvent event;
    // Room for the character and scan code that the decoder writes; they are not compared here.
    char bytes[kRecordKeyBytes];
    // The result is the number of presses, not a length: 1 for a key pressed once, also for Shift
    // and Caps Lock, which put no bytes into the buffer.
    EXPECT_EQ(decodeKeyRecord(row.spelling.record, &event, bytes), 1);
    EXPECT_EQ(event.key, row.event) << "console";
    EXPECT_EQ(event.ctrl, row.ctrl) << "console";
    EXPECT_EQ(event.alt, row.alt) << "console";
  }
}

}  // namespace
}  // namespace rp
