// Output statements: the target, the width rule, and the items that go to
// the screen writer or into a file's buffer.
#include "textio/output_statement.h"

#include "textio/file_output.h"
#include "textio/screen_writer.h"

namespace rp {
namespace {

constexpr Text kFileLineEnd = "\r\n";

void writeToFile(TextIo& p, OpenFile& file, Text bytes) {
  putItemBytes(p, file, bytes.data(), bytes.size());
}

// The width rule: whether an item of length bytes at column (counted from 0)
// of a target of width starts with a line end.
bool needsLineEnd(int width, int column, size_t length) {
  return width != 255 && column != 0 &&
         (length >= 256 || column > width || static_cast<size_t>(width - column) < length);
}

// The target of the current statement: a file, or nullptr for the screen.
OpenFile* target(TextIo& p) { return p.outputFile == 0 ? nullptr : p.files.find(p.outputFile); }

// The width rule, then the bytes of text, to the target.
void writeItem(TextIo& p, OpenFile* file, Text text) {
  int width = file ? file->width : p.screen.screenWidth;
  int column = file ? file->column : screenColumn(p);
  if (needsLineEnd(width, column, text.size())) {
    if (file) {
      writeToFile(p, *file, kFileLineEnd);
    } else {
      writeScreenLineEnd(p);
    }
  }
  if (file) {
    writeToFile(p, *file, text);
  } else {
    writeToScreen(p, text);
  }
}

}  // namespace

void selectOutput(TextIo& p, int number) {
  outputFile(p, number);
  p.outputFile = number;
}

void writeTextToTarget(TextIo& p, Text text) { writeItem(p, target(p), text); }

void writeTextLine(TextIo& p, Text text) {
  OpenFile* file = target(p);
  writeItem(p, file, text);
  if (file) {
    // A flush inside writeItem() leaves the record where it is.
    writeToFile(p, *file, kFileLineEnd);
  } else {
    writeScreenLineEnd(p);
  }
  endOutput(p);
}

void beginItemToFileWithWidth(TextIo& p, OpenFile& file, size_t length) {
  if (needsLineEnd(file.width, file.column, length)) writeToFile(p, file, kFileLineEnd);
}

}  // namespace rp
