// Exported context functions: a thin layer over hit marking.
#include <cstring>
#include <string_view>

#include "context.h"
#include "guard.h"
#include "text_record.h"
#include "velt/velt.h"

extern "C" {

// Extracts the page's whole context, from offset 0 to the page's length; a missing page, or a page
// without context, gives null.
VELT_CONTEXT VELT_text_getcontext(VELT_TEXT text, int32_t page) {
  return velt::guarded(__func__, nullptr, [&]() -> VELT_CONTEXT {
    const velt::Page* p = velt::text_page(text, page);
    if (p == nullptr || p->context == nullptr) return nullptr;
    return velt::context_extract(p->context, 0, p->length);
  });
}

uint8_t VELT_context_next_highlight(VELT_CONTEXT context, uint16_t position, uint16_t* start,
                                    uint16_t* end) {
  // The out-parameters are written after the guard, so a caller sees 0xFFFF in both when nothing
  // is found or when the search throws.
  uint16_t s = 0xFFFF, e = 0xFFFF;
  const uint8_t found = velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::context_next_highlight(context, position, s, e) ? 1 : 0;
  });
  if (start != nullptr) *start = s;
  if (end != nullptr) *end = e;
  return found;
}

VELT_CONTEXT VELT_context_mark_string(const char* text, const char* end, uint8_t field,
                                      VELT_RESULTLIST list) {
  // A null text gives null before the guard runs. The length stops at the first NUL or at end,
  // whichever comes first, and is 0 when end is not past text: with "abcd" and end two bytes on,
  // two bytes are marked.
  if (text == nullptr) return nullptr;
  // With an end given, nothing at or past it is read.
  const std::size_t length =
      end == nullptr ? std::strlen(text) : (end > text ? strnlen(text, static_cast<std::size_t>(end - text)) : 0);
  return velt::guarded(__func__, nullptr, [&] {
    return velt::mark_string(std::string_view(text, length), field, list);
  });
}

void VELT_context_free(VELT_CONTEXT context) {
  velt::guarded(__func__, [&] { velt::context_free(context); });
}

}  // extern "C"
