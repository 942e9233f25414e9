/*
 * Allocates the arena with kBlockSlack bytes that capacity_ leaves out.
 */
#include "textio/text_store.h"

#include "textio/block_copy.h"

namespace rp {

TextStore::TextStore(size_t capacity)
    : bytes_(new char[capacity + kBlockSlack]), capacity_(capacity) {}

}  // namespace rp
