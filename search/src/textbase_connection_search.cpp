// The thin operations of CTextbaseConnection for searching and result lists:
// one engine call each. Each family of engine calls has its own file, so that
// code that needs only some of them links without the rest.
#include "koru/search/textbase_connection.h"

namespace koru::search {

VELT_RESULTLIST CTextbaseConnection::search(const std::string& query, std::uint8_t field) {
  return VELT_search(m_hTextbase, query.c_str(), field);
}

std::uint32_t CTextbaseConnection::text_number(VELT_RESULTLIST list, std::int32_t index) {
  return VELT_gettextno(list, index);
}

std::int32_t CTextbaseConnection::count(VELT_RESULTLIST list) { return VELT_countresults(list); }

std::uint8_t CTextbaseConnection::title(VELT_RESULTLIST list, std::int32_t index, char* buffer,
                                        std::int32_t size) {
  return VELT_gettitle(list, index, buffer, size);
}

VELT_RESULTLIST CTextbaseConnection::list_copy(VELT_RESULTLIST list) { return VELT_resultlist_copy(list); }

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

const VELT_CONTENTS_LIST* CTextbaseConnection::contents_list(VELT_RESULTLIST list) {
  return VELT_get_contents_list(list);
}

void* CTextbaseConnection::handle_lock(VELT_HANDLE handle) { return VELT_Handle_get_ptr(handle); }

void CTextbaseConnection::handle_unlock(VELT_HANDLE handle) { VELT_Handle_release_ptr(handle); }

}  // namespace koru::search
