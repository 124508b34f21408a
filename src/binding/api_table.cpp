#include "api_table.h"

#include <R_ext/Print.h>

#include <cstring>

#include "../core/errors.h"
#include "lifecycle.h"
#include "loader.h"

extern "C" {
#define VQ_DEFINE_ENTRY(name, ret, params, ...) VQ_TABLE_VISIBILITY ret(*name) params = nullptr;
VQ_API_COMMON(VQ_DEFINE_ENTRY)
VQ_API_UNICODE_VARIANTS(VQ_DEFINE_ENTRY)
VQ_API_VERSIONED(VQ_DEFINE_ENTRY)
VQ_API_EXTRA(VQ_DEFINE_ENTRY)
#undef VQ_DEFINE_ENTRY
}

namespace {

using slot = void**;

void warn_missing(const char* name) { Rprintf("GetProcAddress: Warning couldn't load %s\n", name); }

void* lookup(void* handle, const char* symbol) { return vq::loader::symbol(handle, symbol); }

bool python3() { return PYTHON_MAJOR_VERSION > 2; }

// --- rules of the common part -------------------------------------------
void fill_LOOKUP(void* h, slot s, const char* name, const char*) {
  *s = lookup(h, name);
  if (!*s) warn_missing(name);
}

// The symbol looked up is `sym`, but a warning names the table entry.
void fill_AS(void* h, slot s, const char* name, const char* sym) {
  *s = lookup(h, sym);
  if (!*s) warn_missing(name);
}

// On Python 2 a miss is silent and just leaves the entry null.
void fill_WARN_PY3(void* h, slot s, const char* name, const char*) {
  *s = lookup(h, name);
  if (!*s && python3()) warn_missing(name);
}

void fill_WARN_PY2(void* h, slot s, const char* name, const char*) {
  *s = lookup(h, name);
  if (!*s && !python3()) warn_missing(name);
}

// The variant entries of each Unicode function, by the plain entry's name.
struct unicode_chain {
  const char* name;
  const char* ucs2;
  slot ucs2_slot;
  const char* ucs4;
  slot ucs4_slot;
};

// A name given a UCS2 or UCS24 rule needs a row here, because fill_chain uses the result without a
// null test.
const unicode_chain* chain_for(const char* name) {
  static const unicode_chain chains[] = {
      {"PyUnicode_FromString", "PyUnicodeUCS2_FromString", (slot)&PyUnicodeUCS2_FromString, nullptr,
       nullptr},
      {"PyUnicode_AsUTF8String", "PyUnicodeUCS2_AsUTF8String", (slot)&PyUnicodeUCS2_AsUTF8String,
       "PyUnicodeUCS4_AsUTF8String", (slot)&PyUnicodeUCS4_AsUTF8String},
      {"PyUnicode_FromFormat", "PyUnicodeUCS2_FromFormat", (slot)&PyUnicodeUCS2_FromFormat,
       "PyUnicodeUCS4_FromFormat", (slot)&PyUnicodeUCS4_FromFormat},
  };
  for (const auto& c : chains)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// Tries the plain name, then the UCS2 variant, then UCS4 if allowed. For PyUnicode_AsUTF8String, a
// library exporting only the UCS4 form leaves the UCS2 entry null and puts the same address in the
// UCS4 and plain entries. When the plain name resolves, the variant entries are not touched.
void fill_chain(void* h, slot s, const char* name, bool try_ucs4) {
  *s = lookup(h, name);
  if (*s) return;
  const unicode_chain* c = chain_for(name);
  *c->ucs2_slot = lookup(h, c->ucs2);
  if (*c->ucs2_slot) {
    *s = *c->ucs2_slot;
    return;
  }
  if (try_ucs4 && c->ucs4) {
    *c->ucs4_slot = lookup(h, c->ucs4);
    if (*c->ucs4_slot) {
      *s = *c->ucs4_slot;
      return;
    }
  }
  warn_missing(name);
}

void fill_UCS2(void* h, slot s, const char* name, const char*) { fill_chain(h, s, name, false); }
void fill_UCS24(void* h, slot s, const char* name, const char*) { fill_chain(h, s, name, true); }

// --- rules of the version-dependent part --------------------------------
// Pass 1 does the lookups (in table order, so warnings come in that order),
// pass 2 the copies and nulls, so a copy always follows the lookup it copies.
enum class pass { lookups, copies };

#define VQ_RULE_SELF(name) \
  if (p == pass::lookups) fill_LOOKUP(h, (slot)&name, #name, nullptr);
// Passes `sym` twice, so a warning names the symbol and not the entry.
#define VQ_RULE_SYM(sym) \
  if (p == pass::lookups) fill_AS(h, s, #sym, #sym);
// Prefers the entry's own name and falls back to `sym`; it warns only when both are absent.
#define VQ_RULE_SYM64(sym)             \
  if (p == pass::lookups) {            \
    *s = lookup(h, entry_name);        \
    if (!*s) *s = lookup(h, #sym);     \
    if (!*s) warn_missing(entry_name); \
  }
// Copies the value `other` holds at that moment, so an entry that is itself a copy must come
// earlier in the table.
#define VQ_RULE_COPY(other) \
  if (p == pass::copies) *s = reinterpret_cast<void*>(other);
#define VQ_RULE_NULLIFY \
  if (p == pass::copies) *s = nullptr;
#define VQ_RULE_KEEP


void fill_versioned(void* h, pass p) {
  const bool py3 = python3();
#define VQ_FILL_VERSIONED(name, ret, params, rule2, rule3) \
  {                                                        \
    slot s = (slot)&name;                                  \
    const char* entry_name = #name;                        \
    (void)s;                                               \
    (void)entry_name;                                      \
    if (py3) {                                             \
      VQ_DISPATCH(name, rule3)                             \
    } else {                                               \
      VQ_DISPATCH(name, rule2)                             \
    }                                                      \
  }
// SELF takes the entry's own name; the others carry their own argument.
#define VQ_DISPATCH(name, rule) VQ_DISPATCH_##rule(name)
#define VQ_DISPATCH_SELF(name) VQ_RULE_SELF(name)
#define VQ_DISPATCH_NULLIFY(name) VQ_RULE_NULLIFY
#define VQ_DISPATCH_KEEP(name) VQ_RULE_KEEP
// A rule such as COPY(other) is already a macro call when `(name)` follows it; the trailing
// VQ_IGNORE_NAME consumes that leftover `(name)`.
#define VQ_DISPATCH_COPY(other) VQ_RULE_COPY(other) VQ_IGNORE_NAME
#define VQ_DISPATCH_SYM(sym) VQ_RULE_SYM(sym) VQ_IGNORE_NAME
#define VQ_DISPATCH_SYM64(sym) VQ_RULE_SYM64(sym) VQ_IGNORE_NAME
#define VQ_IGNORE_NAME(name)
  VQ_API_VERSIONED(VQ_FILL_VERSIONED)
#undef VQ_FILL_VERSIONED
}

struct named_entry {
  const char* name;
  slot entry;
};

const named_entry g_entries[] = {
#define VQ_NAME_ENTRY(name, ...) {#name, (slot)&name},
    VQ_API_COMMON(VQ_NAME_ENTRY) VQ_API_UNICODE_VARIANTS(VQ_NAME_ENTRY)
        VQ_API_VERSIONED(VQ_NAME_ENTRY) VQ_API_EXTRA(VQ_NAME_ENTRY)
#undef VQ_NAME_ENTRY
};

}  // namespace

// Returns 0 even when symbols are missing.
extern "C" int get_proc_addresses(void* h) {
#define VQ_FILL_COMMON(name, ret, params, rule, arg) fill_##rule(h, (slot)&name, #name, #arg);
  VQ_API_COMMON(VQ_FILL_COMMON)
#undef VQ_FILL_COMMON
  fill_versioned(h, pass::lookups);
  fill_versioned(h, pass::copies);
#define VQ_FILL_EXTRA(name, ret, params) *(slot)&name = lookup(h, #name);
  VQ_API_EXTRA(VQ_FILL_EXTRA)
#undef VQ_FILL_EXTRA
  return 0;
}

// Also resets what a refill may leave alone, such as KEEP entries and unused Unicode variants.
extern "C" void clear_proc_addresses(void) {
  for (const auto& e : g_entries) *e.entry = nullptr;
}

namespace vq {

// Returns the address of the pointer, not the function: null means an unknown name, while a null
// behind it means the entry is unfilled.
void** api_entry(const char* name) {
  for (const auto& e : g_entries)
    if (std::strcmp(e.name, name) == 0) return e.entry;
  return nullptr;
}

// `entry` is the pointer's value; passing the slot's address would always pass the test.
void require_entry(const void* entry, const char* name) {
  if (!entry)
    stop(
        "the Python function '%s' is not available: the Python library was not loaded, "
        "or it does not export it",
        name);
}

}  // namespace vq
