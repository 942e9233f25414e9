/*
 * Keeps open records packed at the array's front, in opening order.
 */
#include "textio/open_file.h"

#include <utility>

namespace rp {

OpenFile* FileTable::add() {
  if (count == records.size()) return nullptr;
  OpenFile& record = records[count++];
  record = OpenFile{};
  return &record;
}

void FileTable::remove(OpenFile* record) {
  size_t i = static_cast<size_t>(record - records.data());
  for (; i + 1 < count; ++i) records[i] = std::move(records[i + 1]);
  // With count 3, removing index 0 shifts two records down; slot 2, now moved from, is reset.
  records[--count] = OpenFile{};
}

}  // namespace rp
