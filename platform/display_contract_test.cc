// The Display contract for its cells, run against the in-memory fake and
// the VT screen model that the POSIX display keeps and shows, cell for
// cell, so that the screens the program's tests read from the fake are the
// screens a terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/fake_machine.h"
#include "platform/vt_screen.h"

namespace rp {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Gives the fake the same method names as VtSide, so that each test is written once and compiled
// for both.
class FakeSide {
 public:
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) {
    display_.putCells(row, column, bytes, attribute);
  }
  void scrollUp(int top, int bottom, uint8_t attribute) {
    display_.scrollUp(top, bottom, attribute);
  }
  void clearRows(int top, int bottom, uint8_t attribute) {
    display_.clearRows(top, bottom, attribute);
  }
  uint8_t byte(int row, int column) const {
    return static_cast<uint8_t>(display_.cell(row, column).byte);
  }
  uint8_t attribute(int row, int column) const { return display_.cell(row, column).attribute; }

 private:
  FakeDisplay display_{kColumns, kRows};
};

// Reads back the cells the screen model keeps, not the text it sends to a terminal.
class VtSide {
 public:
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) {
    screen_.putCells(row, column, bytes, attribute);
  }
  void scrollUp(int top, int bottom, uint8_t attribute) { screen_.scrollUp(top, bottom, attribute); }
  void clearRows(int top, int bottom, uint8_t attribute) {
    screen_.clearRows(top, bottom, attribute);
  }
  uint8_t byte(int row, int column) const { return screen_.cellByte(row, column); }
  uint8_t attribute(int row, int column) const { return screen_.cellAttribute(row, column); }

 private:
  // The model needs somewhere to send its output; the tests look at cells only, so it is dropped.
  static void discard(void*, std::string_view) {}
  VtScreen screen_{kColumns, kRows, &VtSide::discard, nullptr};
};

// The bytes of a row, trailing blanks removed.
template <typename Side>
std::string rowText(const Side& side, int r) {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(side.byte(r, c));
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the text is empty. Only 20h
  // counts as blank: a 00h or FFh at the end stays.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The attribute of every cell of a row, or -1 when they differ.
template <typename Side>
int rowAttribute(const Side& side, int r) {
  // An int, so that -1 cannot be mistaken for an attribute, which lies between 0 and 255.
  int attribute = side.attribute(r, 1);
  for (int c = 2; c <= kColumns; ++c) {
    if (side.attribute(r, c) != attribute) return -1;
  }
  return attribute;
}

// "row 1" to "row 25" in the rows.
template <typename Side>
void numberRows(Side& side) {
  // The attribute equals the starting one, so a row still has one attribute across its whole
  // width.
  for (int r = 1; r <= kRows; ++r) side.putCells(r, 1, "row " + std::to_string(r), 7);
}

// The test framework builds a new fixture for each test, so each starts with an untouched screen.
// The tests reach the members through this-> because the base class depends on the type parameter.
template <typename Side>
class DisplayContract : public ::testing::Test {
 protected:
  std::string row(int r) const { return rowText(side, r); }
  int attributeOfRow(int r) const { return rowAttribute(side, r); }

  Side side;
};

using Sides = ::testing::Types<FakeSide, VtSide>;
class SideNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    // Any type but FakeSide gets the second name, so a third side needs a branch of its own.
    return std::is_same_v<T, FakeSide> ? "Fake" : "VtScreen";
  }
};
TYPED_TEST_SUITE(DisplayContract, Sides, SideNames);

TYPED_TEST(DisplayContract, StartsBlankInLightGreyOnBlack) {
  for (int r : {1, 13, kRows}) {
    EXPECT_EQ(this->row(r), "") << r;
    EXPECT_EQ(this->attributeOfRow(r), 7) << r;
  }
}

TYPED_TEST(DisplayContract, CellsHoldTheBytesAndTheAttribute) {
  // The length is given because the string would otherwise end at the 00h byte.
  this->side.putCells(3, 5, std::string("a\x00\xFF\x84", 4), 0x1F);
  // Fills the last two cells of the screen; writing the very last one must not scroll or wrap.
  this->side.putCells(kRows, kColumns - 1, "yz", 0x70);
  EXPECT_EQ(this->side.byte(3, 4), ' ');
  EXPECT_EQ(this->side.byte(3, 5), 'a');
  // The cell keeps the byte itself, although 00h is shown as a blank.
  EXPECT_EQ(this->side.byte(3, 6), 0x00);
  EXPECT_EQ(this->side.byte(3, 7), 0xFF);
  EXPECT_EQ(this->side.byte(3, 8), 0x84);
  EXPECT_EQ(this->side.attribute(3, 4), 7);
  EXPECT_EQ(this->side.attribute(3, 8), 0x1F);
  EXPECT_EQ(this->side.attribute(3, 9), 7);
  EXPECT_EQ(this->row(kRows), std::string(kColumns - 2, ' ') + "yz");
  EXPECT_EQ(this->side.attribute(kRows, kColumns), 0x70);
}

TYPED_TEST(DisplayContract, ScrollingMovesOnlyItsRowsAndBlanksTheBottomOne) {
  // Rows just inside and outside the area are checked. For rows 5 to 10, "row 6" moves to row 5
  // and "row 10" to row 9, row 10 comes in blank, and rows 1 and 25 stay.
  struct Case {
    const char* name;
    int top, bottom;
    // The rows' texts afterwards at rows 1, top, bottom - 1, bottom and the last.
    const char* first;
    const char* atTop;
    const char* aboveBottom;
    const char* atBottom;
    const char* last;
  };
  const Case cases[] = {
      {"the text area", 1, 24, "row 2", "row 2", "row 24", "", "row 25"},
      {"rows 5 to 10", 5, 10, "row 1", "row 6", "row 10", "", "row 25"},
      {"one row: it is blanked", 7, 7, "row 1", "", "row 6", "", "row 25"},
      {"the whole screen", 1, 25, "row 2", "row 2", "row 25", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam screen;  // a fresh one for each case
    numberRows(screen);
    // An attribute other than the rows' 7 tells the row that came in from those that moved.
    screen.scrollUp(c.top, c.bottom, 0x1E);
    EXPECT_EQ(rowText(screen, 1), c.first);
    EXPECT_EQ(rowText(screen, c.top), c.atTop);
    // Needs a bottom of at least 2, or it would read row 0.
    EXPECT_EQ(rowText(screen, c.bottom - 1), c.aboveBottom);
    EXPECT_EQ(rowText(screen, c.bottom), c.atBottom);
    EXPECT_EQ(rowText(screen, kRows), c.last);
    EXPECT_EQ(rowAttribute(screen, c.bottom), 0x1E);
    // With a single row, the row above the bottom lies outside the area, so there is no moved row
    // to check.
    if (c.bottom > c.top) {
      EXPECT_EQ(rowAttribute(screen, c.bottom - 1), 7);
    }
  }
}

TYPED_TEST(DisplayContract, ClearingBlanksItsRowsInTheAttribute) {
  numberRows(this->side);
  // Both ends are included: rows 3 and 4 are cleared, while their neighbours 2 and 5 keep their
  // text.
  this->side.clearRows(3, 4, 0x70);
  EXPECT_EQ(this->row(2), "row 2");
  EXPECT_EQ(this->row(3), "");
  EXPECT_EQ(this->row(4), "");
  EXPECT_EQ(this->row(5), "row 5");
  EXPECT_EQ(this->attributeOfRow(3), 0x70);
  EXPECT_EQ(this->attributeOfRow(4), 0x70);
  EXPECT_EQ(this->attributeOfRow(5), 7);
}

}  // namespace
}  // namespace rp
