#include "textio/open_file.h"

namespace rp {

OpenFile* FileTable::find(int number) {
  for (size_t i = 0; i < count; ++i) {
    if (records[i].number == number) return &records[i];
  }
  return nullptr;
}

}  // namespace rp
