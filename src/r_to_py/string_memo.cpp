/*
 * Finds the Python string for an R string by its pointer, in an open-addressed table with linear
 * probing, and builds and stores it on a miss. The get() method comes through lookup() until
 * bypass_ is set, then converts directly.
 */
#include "string_memo.h"

#include "../binding/api_table.h"
#include "../binding/str_layout.h"
#include "elements.h"

namespace vq {
namespace r2p {

namespace {
constexpr size_t k_probe = 4096;
}  // namespace

string_memo::string_memo(bool unicode)
    : unicode_(unicode),
      header_(unicode ? ascii_header() : 0),
      table_(256),
      used_(0),
      lookups_(0),
      hits_(0) {}

string_memo::~string_memo() {
  for (const slot& s : table_)
    if (s.value) Py_DecRef(s.value);
}

void string_memo::grow() {
  std::vector<slot> old(table_.size() * 2);
  // After the swap, old holds the filled slots and table_ the empty, doubled ones.
  old.swap(table_);
  const size_t mask = table_.size() - 1;
  for (const slot& s : old) {
    if (!s.key) continue;
    size_t k = hash(s.key) & mask;
    while (table_[k].key) k = (k + 1) & mask;
    // The table's reference moves with the slot, so no count changes.
    table_[k] = s;
  }
}

PyObject* string_memo::lookup(SEXP chr) {
  if (chr == NA_STRING) return new_none();
  // After the first lookups: keep the memo only if at least one in eight
  // found its string.
  if (++lookups_ == k_probe && hits_ * 8 < lookups_) {
    // Fewer than 512 hits by the 4096th non-NA lookup lead here; stored strings stay until
    // destruction.
    bypass_ = true;
    return string_of(chr, unicode_, header_);
  }
  size_t mask = table_.size() - 1;
  size_t k = hash(chr) & mask;
  while (table_[k].key) {
    if (table_[k].key == chr) {
      ++hits_;
      Py_IncRef(table_[k].value);
      return table_[k].value;
    }
    k = (k + 1) & mask;
  }
  PyObject* o = string_of(chr, unicode_, header_);
  if (!o) return nullptr;
  // With 256 slots, the 129th distinct string triggers growth; free slots end the probe loops.
  if (2 * (used_ + 1) > table_.size()) {
    grow();
    mask = table_.size() - 1;
    k = hash(chr) & mask;
    while (table_[k].key) k = (k + 1) & mask;
  }
  table_[k].key = chr;
  table_[k].value = o;
  ++used_;
  Py_IncRef(o);  // one reference kept by the table, one returned
  return o;
}

}  // namespace r2p
}  // namespace vq
