// What the record reader and the table writer keep from one record to the
// next: the texts the table is written with, the room of the text store
// that each record reuses, and the look-ahead of the working copy. The
// driver makes them once and hands them to every call.
#pragma once

#include <cstddef>

#include "textio/lines_ahead.h"
#include "textio/text.h"

namespace rp {

struct Conversion {
  Text quote;      // the one byte 22h that encloses each field item
  Text separator;  // ";", between the items of a row
  // The top of the text store behind the run's long-lived texts. Each
  // record gives the store back down to here, so its fields reuse the same
  // room.
  size_t recordMark = 0;
  LinesAhead linesAhead;  // of the working copy, for the record reader
  // Set by the record reader: every field of the record lies in the text
  // store or in the working copy's buffer, or is one of the field words
  // (rules/field_words.h), so that whole blocks may be read from it. A field
  // in the buffer lasts until the next read of the working copy, which the
  // row is written before.
  bool fieldsInBlocks = false;
};

}  // namespace rp
