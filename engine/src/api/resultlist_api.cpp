// Exported result-list functions: a thin layer over the result-list table.
#include <cstddef>

#include "contents_list.h"
#include "guard.h"
#include "result_list.h"
#include "velt/velt.h"

namespace {

// The contents list is handed out as it is held, so both sides must agree
// on its layout field by field.
static_assert(sizeof(velt::ContentsList) == sizeof(VELT_CONTENTS_LIST));
static_assert(offsetof(velt::ContentsList, terms) == offsetof(VELT_CONTENTS_LIST, terms));
static_assert(sizeof(velt::QueryNode) == sizeof(VELT_CONTENTS_TERM));
static_assert(offsetof(velt::QueryNode, type) == offsetof(VELT_CONTENTS_TERM, type));
// The names differ across the boundary: the node's text is the exported word and its value is the
// exported extra; only the offsets must match.
static_assert(offsetof(velt::QueryNode, text) == offsetof(VELT_CONTENTS_TERM, word));
static_assert(offsetof(velt::QueryNode, value) == offsetof(VELT_CONTENTS_TERM, extra));
static_assert(offsetof(velt::QueryNode, next) == offsetof(VELT_CONTENTS_TERM, next));
static_assert(offsetof(velt::QueryNode, field) == offsetof(VELT_CONTENTS_TERM, field));

// Handles are the engine's bitmap pointers, reinterpreted with no lookup or check in either
// direction.
velt::Bitmap* internal(VELT_BITMAP b) { return reinterpret_cast<velt::Bitmap*>(b); }
VELT_BITMAP exported(velt::Bitmap* b) { return reinterpret_cast<VELT_BITMAP>(b); }

}  // namespace

extern "C" {

// Functions that give a list give VELT_RESULTLIST_CANCELLED when they fail.

int32_t VELT_countresults(VELT_RESULTLIST list) {
  // A failure reports zero results, which a caller cannot tell apart from an empty list.
  return velt::guarded(__func__, 0, [&] { return velt::resultlist_count(list); });
}

uint32_t VELT_gettextno(VELT_RESULTLIST list, int32_t index) {
  return velt::guarded(__func__, 0, [&] { return velt::resultlist_textno(list, index); });
}

// Failure gives VELT_RESULTLIST_CANCELLED, as the note above says; this function and the set
// operations below all use it.
VELT_RESULTLIST VELT_resultlist_copy(VELT_RESULTLIST p) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED, [&] { return velt::resultlist_copy(p); });
}

// Any nonzero consume becomes true; what is then consumed is up to resultlist_and, and the same
// holds for the or and not variants below.
VELT_RESULTLIST VELT_resultlist_and(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED,
                       [&] { return velt::resultlist_and(p, q, consume != 0); });
}

VELT_RESULTLIST VELT_resultlist_or(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED,
                       [&] { return velt::resultlist_or(p, q, consume != 0); });
}

VELT_RESULTLIST VELT_resultlist_not(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED,
                       [&] { return velt::resultlist_not(p, q, consume != 0); });
}

// Gives 1 only when resultlist_same says yes; both a no and a throw give 0.
uint8_t VELT_resultlist_listsaresame(VELT_RESULTLIST p, VELT_RESULTLIST q) {
  return velt::guarded(__func__, 0,
                       [&]() -> uint8_t { return velt::resultlist_same(p, q) ? 1 : 0; });
}

// The result is whatever resultlist_set_parent returns, and null when it throws.
VELT_TEXT VELT_resultlist_setparent(VELT_RESULTLIST list, VELT_TEXT text) {
  return velt::guarded(__func__, nullptr,
                       [&] { return velt::resultlist_set_parent(list, text); });
}

VELT_TEXT VELT_resultlist_getparent(VELT_RESULTLIST list) {
  return velt::guarded(__func__, nullptr, [&] { return velt::resultlist_get_parent(list); });
}

// The caller learns nothing of a failure; the exception is only traced and reported.
void VELT_resultlist_modifycontext(VELT_RESULTLIST list, uint8_t from, uint8_t to,
                                   const char* prefix) {
  velt::guarded(__func__, [&] { velt::resultlist_modify_context(list, from, to, prefix); });
}

// Gives 0 both when resultlist_destroy reports false and when it throws.
uint8_t VELT_resultlist_destroy(VELT_RESULTLIST list) {
  return velt::guarded(__func__, 0,
                       [&]() -> uint8_t { return velt::resultlist_destroy(list) ? 1 : 0; });
}

// Exported from the C block like the rest, with no result, so a failure leaves the caller nothing
// to check.
void resultlist_destroy_textbase(VELT_TEXTBASE textbase) {
  velt::guarded(__func__, [&] { velt::resultlist_destroy_textbase(textbase); });
}

// The engine's own contents list is handed out in place, seen through the exported type, which the
// layout checks above allow; null on failure.
const VELT_CONTENTS_LIST* VELT_get_contents_list(VELT_RESULTLIST list) {
  return velt::guarded(__func__, nullptr, [&] {
    return reinterpret_cast<const VELT_CONTENTS_LIST*>(velt::resultlist_contents(list));
  });
}

// Failure gives VELT_BITMAP_FAILED rather than null, the same value VELT_bitmap_alloc uses.
VELT_BITMAP VELT_resultlist_to_bitmap(VELT_RESULTLIST list) {
  return velt::guarded(__func__, VELT_BITMAP_FAILED,
                       [&] { return exported(velt::resultlist_to_bitmap(list)); });
}

// Only the bitmap handle is converted; p and textbase pass through to the engine unchanged.
VELT_RESULTLIST VELT_bitmap_to_resultlist(VELT_RESULTLIST p, VELT_BITMAP bitmap,
                                          VELT_TEXTBASE textbase) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED, [&] {
    return velt::bitmap_to_resultlist(p, internal(bitmap), textbase);
  });
}

// The result list comes from the engine; on failure the caller gets VELT_RESULTLIST_CANCELLED.
VELT_RESULTLIST VELT_bitmap_or_resultlist(VELT_BITMAP bitmap, VELT_RESULTLIST q,
                                          VELT_RESULTLIST r) {
  return velt::guarded(__func__, VELT_RESULTLIST_CANCELLED,
                       [&] { return velt::bitmap_or_resultlist(internal(bitmap), q, r); });
}

// The bitmap comes back through the same handle conversion, with VELT_BITMAP_FAILED on failure.
VELT_BITMAP VELT_resultlist_or_bitmap(VELT_RESULTLIST p, VELT_BITMAP bitmap) {
  return velt::guarded(__func__, VELT_BITMAP_FAILED,
                       [&] { return exported(velt::resultlist_or_bitmap(p, internal(bitmap))); });
}

}  // extern "C"
