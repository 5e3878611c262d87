// Exported bitmap functions: thin wrappers over the engine's bitmaps. The
// caller's bitmaps are its own: a combination never consumes the second.
#include "bitmap.h"
#include "result_list.h"
#include "velt/velt.h"

namespace {

velt::Bitmap* internal(VELT_BITMAP b) { return reinterpret_cast<velt::Bitmap*>(b); }
VELT_BITMAP exported(velt::Bitmap* b) { return reinterpret_cast<VELT_BITMAP>(b); }

using SetOp = velt::Bitmap* (*)(velt::Bitmap*, velt::Bitmap*);

// Combines A with a private copy of B, which the combination releases. A
// special B has no members to add or remove and leaves A as it is (a failed
// B would otherwise release the caller's A).
VELT_BITMAP combine_with_copy(SetOp f, velt::Bitmap* a, velt::Bitmap* b) {
  if (velt::bitmap_is_special(b)) return exported(a);
  velt::Bitmap* copy = velt::bitmap_new();
  velt::bitmap_copy(copy, b);
  return exported(f(a, copy));
}

void add_listed_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  velt::bitmap_set(internal(bitmap), velt::resultlist_textno(list, index));
}

}  // namespace

extern "C" {

VELT_BITMAP VELT_bitmap_alloc(void) { return exported(velt::bitmap_new()); }

void VELT_bitmap_zero(VELT_BITMAP bitmap) { velt::bitmap_clear(internal(bitmap)); }

void VELT_bitmap_free(VELT_BITMAP bitmap) { velt::bitmap_free(internal(bitmap)); }

uint8_t VELT_bitmap_check_text(VELT_BITMAP bitmap, uint32_t textno) {
  return velt::bitmap_check(internal(bitmap), textno) ? 1 : 0;
}

void VELT_bitmap_set_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  add_listed_text(bitmap, list, index);
}

// Adds, like VELT_bitmap_set_text: that is what callers of this name rely on.
void VELT_bitmap_cut_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  add_listed_text(bitmap, list, index);
}

int32_t VELT_bitmap_countitems(VELT_BITMAP bitmap) {
  return velt::bitmap_count(internal(bitmap));
}

VELT_BITMAP VELT_bitmap_or(VELT_BITMAP a, VELT_BITMAP b) {
  return combine_with_copy(velt::bitmap_or, internal(a), internal(b));
}

VELT_BITMAP VELT_bitmap_not(VELT_BITMAP a, VELT_BITMAP b) {
  return combine_with_copy(velt::bitmap_minus, internal(a), internal(b));
}

uint32_t VELT_bitmap_index(VELT_BITMAP bitmap, uint32_t textno) {
  return static_cast<uint32_t>(velt::bitmap_index(internal(bitmap), textno));
}

uint32_t VELT_nexttextno(VELT_BITMAP bitmap, uint32_t textno) {
  return velt::bitmap_next(internal(bitmap), textno);
}

}  // extern "C"
