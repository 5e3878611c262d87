// The thin operations of CTextbaseConnection for result lists saved in files.
#include "koru/search/textbase_connection.h"

namespace koru::search {

std::uint8_t CTextbaseConnection::list_save(const std::string& path, VELT_RESULTLIST list) {
  return VELT_newwritebitmap(path.c_str(), 0, list);
}

VELT_RESULTLIST CTextbaseConnection::list_load(const std::string& path, std::uint32_t& total_length) {
  return VELT_newreadbitmap(path.c_str(), 0, &total_length);
}

}  // namespace koru::search
