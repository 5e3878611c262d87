// The thin operations of CTextbaseConnection: one engine call each. Kept apart
// from the start-up so that code needing only start-up links without them.
#include "koru/search/textbase_connection.h"

namespace koru::search {

// This is the only call here that uses the connection's own textbase handle. The others act only
// on the list or text handles they are given.
VELT_RESULTLIST CTextbaseConnection::search(const std::string& query, std::uint8_t field) {
  return VELT_search(m_hTextbase, query.c_str(), field);
}

// The index is a 0-based position in the list, as CQuery passes it, from 0 to count - 1.
std::uint32_t CTextbaseConnection::text_number(VELT_RESULTLIST list, std::int32_t index) {
  return VELT_gettextno(list, index);
}

std::int32_t CTextbaseConnection::count(VELT_RESULTLIST list) { return VELT_countresults(list); }

// A nonzero return means the title was read. ReadTitle treats it that way, and it trims the buffer
// whether or not the read succeeded.
std::uint8_t CTextbaseConnection::title(VELT_RESULTLIST list, std::int32_t index, char* buffer,
                                        std::int32_t size) {
  return VELT_gettitle(list, index, buffer, size);
}

VELT_RESULTLIST CTextbaseConnection::list_copy(VELT_RESULTLIST list) { return VELT_resultlist_copy(list); }

// The AND, OR and NOT wrappers all pass a final 1. For AND, the result may be one of the
// arguments, so CQuery::SearchField destroys q only when the result is a different handle.
VELT_RESULTLIST CTextbaseConnection::list_and(VELT_RESULTLIST p, VELT_RESULTLIST q) {
  return VELT_resultlist_and(p, q, 1);
}

VELT_RESULTLIST CTextbaseConnection::list_or(VELT_RESULTLIST p, VELT_RESULTLIST q) {
  return VELT_resultlist_or(p, q, 1);
}

VELT_RESULTLIST CTextbaseConnection::list_not(VELT_RESULTLIST p, VELT_RESULTLIST q) {
  return VELT_resultlist_not(p, q, 1);
}

std::uint8_t CTextbaseConnection::list_destroy(VELT_RESULTLIST list) { return VELT_resultlist_destroy(list); }

std::uint8_t CTextbaseConnection::list_save(const std::string& path, VELT_RESULTLIST list) {
  return VELT_newwritebitmap(path.c_str(), 0, list);
}

// total_length is filled by the engine, which reads the list from the bitmap file that list_save
// writes.
VELT_RESULTLIST CTextbaseConnection::list_load(const std::string& path, std::uint32_t& total_length) {
  return VELT_newreadbitmap(path.c_str(), 0, &total_length);
}

// The textbase is passed in rather than taken from m_hTextbase; OpenDocument passes
// textbase_handle() and the current list. Each loaded text goes back through text_discard.
VELT_TEXT CTextbaseConnection::text_load(VELT_TEXTBASE textbase, std::uint32_t text_number,
                                         VELT_RESULTLIST list) {
  return VELT_text_load(textbase, text_number, list);
}

void CTextbaseConnection::text_discard(VELT_TEXT text) { VELT_text_discard(text); }

std::int32_t CTextbaseConnection::page_count(VELT_TEXT text) { return VELT_text_getpagecount(text); }

// The page holds raw bytes with control sequences, which OpenDocument strips. A null page is
// skipped there.
const char* CTextbaseConnection::page_text(VELT_TEXT text, std::int32_t page) {
  return VELT_text_getrawtext(text, page);
}

const VELT_CONTENTS_LIST* CTextbaseConnection::contents_list(VELT_RESULTLIST list) {
  return VELT_get_contents_list(list);
}

// The pointer is valid only until handle_unlock. AddHighlightTerms copies the word before it
// unlocks, and it unlocks even when the pointer is null.
void* CTextbaseConnection::handle_lock(VELT_HANDLE handle) { return VELT_Handle_get_ptr(handle); }

void CTextbaseConnection::handle_unlock(VELT_HANDLE handle) { VELT_Handle_release_ptr(handle); }

}  // namespace koru::search
