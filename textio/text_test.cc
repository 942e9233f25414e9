#include "textio/text.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/fake_text_io.h"
#include "textio/text_store.h"

namespace rp {
namespace {

// A new text of a and then b, built in the store.
Text built(TextIo& p, const std::string& a, const std::string& b) {
  TextBuilder text = beginText(p);
  appendToText(p, text, a.data(), a.size());
  appendToText(p, text, b.data(), b.size());
  return finishText(p, text);
}

TEST(Text, BuildsWithinTheLimitAndRaisesFiveBeyondIt) {
  FakeTextIo f;
  std::string a(32000, 'a'), b(767, 'b');
  EXPECT_FALSE(f.run([&] { EXPECT_EQ(built(f.process, a, b).size(), 32767u); }));
  EXPECT_EQ(f.run([&] { built(f.process, a, b + "c"); }), 1);
  EXPECT_EQ(f.process.end.lastError, 5);
}

TEST(Text, FullStoreRaisesFourteen) {
  FakeTextIo f;
  std::string big(30000, 'x');
  auto status = f.run([&] {
    for (;;) built(f.process, big, "");
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(f.process.end.lastError, 14);
  EXPECT_LE(f.process.texts.mark(), kTextStoreCapacity);
}

// The record reader compares a line in the store a word at a time, reading
// its slack, so holds() must say no for every byte outside it.
TEST(TextStore, HoldsItsOwnBytesAlone) {
  TextStore store(64);
  const char* first = store.begin();
  const char outside[1] = {};
  struct Case {
    const char* bytes;
    bool held;
  };
  const Case cases[] = {{first, true},    {first + 63, true}, {first + 64, false},
                        {outside, false}, {nullptr, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(store.holds(c.bytes), c.held) << static_cast<const void*>(c.bytes);
  }
}

TEST(Text, BlanksAreRemovedOnlyAsByte20) {
  EXPECT_EQ(withoutTrailingBlanks("stop  "), "stop");
  EXPECT_EQ(withoutTrailingBlanks("stop\t"), "stop\t");
  EXPECT_EQ(withoutBlanks("  12 "), "12");
  EXPECT_EQ(withoutBlanks("   "), "");
}

}  // namespace
}  // namespace rp
