// Exported bitmap functions: thin wrappers over the engine's bitmaps. The
// caller's bitmaps are its own: a combination never consumes the second.
#include <memory>

#include "bitmap.h"
#include "guard.h"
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
  // Released by the combination; until then by this holder.
  std::unique_ptr<velt::Bitmap, decltype(&velt::bitmap_free)> copy(velt::bitmap_new(),
                                                                   &velt::bitmap_free);
  velt::bitmap_copy(copy.get(), b);
  return exported(f(a, copy.release()));
}

void add_listed_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  velt::bitmap_set(internal(bitmap), velt::resultlist_textno(list, index));
}

}  // namespace

extern "C" {

VELT_BITMAP VELT_bitmap_alloc(void) {
  return velt::guarded(__func__, VELT_BITMAP_FAILED, [] { return exported(velt::bitmap_new()); });
}

void VELT_bitmap_zero(VELT_BITMAP bitmap) {
  velt::guarded(__func__, [&] { velt::bitmap_clear(internal(bitmap)); });
}

void VELT_bitmap_free(VELT_BITMAP bitmap) {
  velt::guarded(__func__, [&] { velt::bitmap_free(internal(bitmap)); });
}

uint8_t VELT_bitmap_check_text(VELT_BITMAP bitmap, uint32_t textno) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::bitmap_check(internal(bitmap), textno) ? 1 : 0;
  });
}

void VELT_bitmap_set_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  velt::guarded(__func__, [&] { add_listed_text(bitmap, list, index); });
}

// Adds, like VELT_bitmap_set_text: that is what callers of this name rely on.
void VELT_bitmap_cut_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index) {
  velt::guarded(__func__, [&] { add_listed_text(bitmap, list, index); });
}

int32_t VELT_bitmap_countitems(VELT_BITMAP bitmap) {
  return velt::guarded(__func__, 0, [&] { return velt::bitmap_count(internal(bitmap)); });
}

// On failure A is given back as it is: the caller still owns it.
VELT_BITMAP VELT_bitmap_or(VELT_BITMAP a, VELT_BITMAP b) {
  return velt::guarded(__func__, a, [&] {
    return combine_with_copy(velt::bitmap_or, internal(a), internal(b));
  });
}

VELT_BITMAP VELT_bitmap_not(VELT_BITMAP a, VELT_BITMAP b) {
  return velt::guarded(__func__, a, [&] {
    return combine_with_copy(velt::bitmap_minus, internal(a), internal(b));
  });
}

uint32_t VELT_bitmap_index(VELT_BITMAP bitmap, uint32_t textno) {
  return velt::guarded(__func__, 0, [&] {
    return static_cast<uint32_t>(velt::bitmap_index(internal(bitmap), textno));
  });
}

uint32_t VELT_nexttextno(VELT_BITMAP bitmap, uint32_t textno) {
  return velt::guarded(__func__, 0, [&] { return velt::bitmap_next(internal(bitmap), textno); });
}

}  // extern "C"
