// The titles of the current list, for the result list view and reports.
#include <cstring>

#include "koru/search/query.h"

namespace koru::search {

bool CQuery::ReadTitle(std::int32_t position, std::string& title) {
  // Cleared so that a failed read gives an empty title, never old bytes.
  char buffer[kTitleSize] = {};
  const bool ok = m_connection.title(m_hResultList, position, buffer, kTitleSize) != 0;
  std::size_t n = ::strnlen(buffer, sizeof buffer);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
  title.assign(buffer, n);
  return ok;
}

void CQuery::GetTitles(std::vector<std::string>& titles) {
  ClearLastOpened();
  if (m_nHasList == 0) {
    titles.emplace_back("Cannot write an output file");
    return;
  }
  if (m_nRequestType != kTypeSearch) return;
  const std::int32_t n = GetCount();
  if (n < 1) {
    titles.emplace_back("Not Found");
    return;
  }
  std::string title;
  for (std::int32_t i = 0; i < n; ++i)
    titles.push_back(ReadTitle(i, title) ? title : std::string("Cannot retrieve document titles"));
}

std::string CQuery::GetTitle(std::int32_t position) {
  std::string title;
  if (HoldsTexts()) ReadTitle(position, title);
  return title;
}

}  // namespace koru::search
