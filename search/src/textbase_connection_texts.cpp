// The thin operations of CTextbaseConnection for loaded texts and their pages.
#include "koru/search/textbase_connection.h"

namespace koru::search {

VELT_TEXT CTextbaseConnection::text_load(VELT_TEXTBASE textbase, std::uint32_t text_number,
                                         VELT_RESULTLIST list) {
  return VELT_text_load(textbase, text_number, list);
}

void CTextbaseConnection::text_discard(VELT_TEXT text) { VELT_text_discard(text); }

std::int32_t CTextbaseConnection::page_count(VELT_TEXT text) { return VELT_text_getpagecount(text); }

const char* CTextbaseConnection::page_text(VELT_TEXT text, std::int32_t page) {
  return VELT_text_getrawtext(text, page);
}

}  // namespace koru::search
