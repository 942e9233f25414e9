#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rp {
namespace {

struct Expected {
  size_t length;  // 0: waits for more
  Key key = Key::kOther;
  bool ctrl = false;
  bool alt = false;
  bool report = false;
};

TEST(KeyDecoder, FirstKeyOfTheBytes) {
  struct Case {
    std::string bytes;
    bool atEnd;
    Expected expected;
  };
  const Case cases[] = {
      // The host's stand-ins for the PC's combinations.
      {"\x03", false, {1, Key::kBreak, true}},
      {"\x13", false, {1, Key::kNumLock, true}},
      {"\x10", false, {1, Key::kPrintScreen, true}},
      // Other control bytes are Ctrl with a letter; BS, TAB and CR are keys
      // of their own.
      {"\x01", false, {1, Key::kOther, true}},
      {"\x1A", false, {1, Key::kOther, true}},
      {"\x08", false, {1}},
      {"\x09", false, {1}},
      {"\r", false, {1}},
      {"a", false, {1}},
      {"ab", false, {1}},
      {"\x7F", false, {1}},
      // A UTF-8 character is one key; its start waits for the rest.
      {"\xC3\xA4x", false, {2}},
      {"\xE2\x82", false, {0}},
      {"\xE2\x82", true, {2}},
      {"\xE2\x82" "a", false, {2}},
      // ESC: alone only when nothing follows in time.
      {"\x1B", false, {0}},
      {"\x1B", true, {1}},
      {"\x1B\x03", false, {2, Key::kBreak, true, true}},
      {"\x1B\x13", false, {2, Key::kNumLock, true, true}},
      {"\x1Bx", false, {2, Key::kOther, false, true}},
      {"\x1B\x1B", true, {2, Key::kOther, false, true}},
      // Control sequences.
      {"\x1B[2~", false, {4, Key::kInsert}},
      {"\x1B[20~", false, {5, Key::kF9}},
      {"\x1B[2;5~", false, {6, Key::kInsert, true}},
      {"\x1B[20;3~", false, {7, Key::kF9, false, true}},
      {"\x1B\x1B[2~", false, {5, Key::kInsert, false, true}},
      {"\x1B[3~", false, {4}},
      {"\x1B[A", false, {3}},
      {"\x1B[2", false, {0}},
      {"\x1B[2", true, {3}},
      {"\x1B[", false, {0}},
      {"\x1B[\x03", false, {2}},
      {"\x1BOP", false, {3}},
      {"\x1BO", false, {0}},
      {"\x1BO", true, {2, Key::kOther, false, true}},
      {"\x1B[" + std::string(40, '1'), false, {kMaxKeyBytes}},
      // The answer to ESC[6n.
      {"\x1B[24;1R", false, {7, Key::kOther, false, false, true}},
      {"\x1B[1R", false, {4}},
      {"\x1B\x1B[5;6R", false, {7, Key::kOther, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.atEnd ? " at the end" : ""));
    DecodedKey key;
    size_t n = decodeKey(c.bytes, c.atEnd, &key);
    ASSERT_EQ(n, c.expected.length);
    if (n == 0) continue;
    EXPECT_EQ(key.event.key, c.expected.key);
    EXPECT_EQ(key.event.ctrl, c.expected.ctrl);
    EXPECT_EQ(key.event.alt, c.expected.alt);
    EXPECT_EQ(key.cursorReport, c.expected.report);
    EXPECT_EQ(key.event.bytes, std::string_view(c.bytes).substr(0, n));
  }
}

TEST(KeyDecoder, CursorReportGivesRowAndColumn) {
  DecodedKey key;
  ASSERT_EQ(decodeKey("\x1B[12;345Rx", false, &key), 9u);
  EXPECT_TRUE(key.cursorReport);
  EXPECT_EQ(key.row, 12);
  EXPECT_EQ(key.column, 345);
}

TEST(KeyDecoder, EmptyBytesHoldNoKey) {
  DecodedKey key;
  EXPECT_EQ(decodeKey("", false, &key), 0u);
  EXPECT_EQ(decodeKey("", true, &key), 0u);
}

// What a reader makes of a burst of typed bytes: every byte belongs to
// exactly one key.
TEST(KeyDecoder, ABurstSplitsIntoKeys) {
  std::string burst = "a\x03\x1B[2~\xC3\xBC\x1B" "b\x1B[20~\x13";
  std::vector<Key> keys;
  std::string joined;
  std::string_view rest = burst;
  while (!rest.empty()) {
    DecodedKey key;
    size_t n = decodeKey(rest, true, &key);
    ASSERT_GT(n, 0u);
    keys.push_back(key.event.key);
    joined += key.event.bytes;
    rest.remove_prefix(n);
  }
  EXPECT_EQ(keys, (std::vector<Key>{Key::kOther, Key::kBreak, Key::kInsert, Key::kOther,
                                    Key::kOther, Key::kF9, Key::kNumLock}));
  EXPECT_EQ(joined, burst);
}

}  // namespace
}  // namespace rp
