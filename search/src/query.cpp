#include "koru/search/query.h"

#include <algorithm>
#include <cctype>

#include "koru/platform/profile.h"
#include "koru/platform/trace.h"

namespace koru::search {
namespace {

constexpr int kHighestField = 127;

// The field number a key names ("%03d" of the number). Keys that are not
// decimal field numbers ("docNo") name no field and are not searched.
bool field_of_key(const std::string& key, std::uint8_t& field) {
  if (key.empty() || key.size() > 3) return false;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return false;
  const int n = std::stoi(key);
  if (n > kHighestField) return false;
  field = static_cast<std::uint8_t>(n);
  return true;
}

}  // namespace

CQuery::CQuery(CTextbaseConnection& connection) : m_connection(connection) {}

CQuery::~CQuery() { DestroyList(); }

void CQuery::DestroyList() {
  if (m_nHasList != 0) m_connection.list_destroy(m_hResultList);
  m_nHasList = 0;
  m_hResultList = VELT_RESULTLIST_EMPTY;
}

void CQuery::ClearLastOpened() {
  m_nLastListNumber = 0;
  m_nLastDocumentPosition = 0;
  m_nLastCount = 0;
}

int CQuery::Request(RequestMap& map) {
  const auto qtype = map.find("qtype");
  if (qtype == map.end()) return 0;
  // Decimal with leading zeros, up to the first other character: "001" is 1.
  const int type = platform::profile_parse_int(qtype->second);
  map.erase(qtype);

  switch (type) {
    case 1:
      m_strDescription = "Search by fields";
      m_nRequestType = kTypeSearch;
      DestroyList();
      SearchByFields(map);
      return 1;
    case 3: {
      if (m_nHasList == 0) return 0;
      m_strDescription = "Find document number ";
      m_nRequestType = kTypeFindDocument;
      const auto doc = map.find("docNo");
      if (doc == map.end()) return 0;
      // Positions are 0-based: the last one is count - 1, and an empty list
      // still selects position 0.
      const std::int32_t last = std::max(GetCount() - 1, 0);
      m_nDocumentPosition = std::clamp(platform::profile_parse_int(doc->second), 0, last);
      m_strDescription += doc->second;
      return 1;
    }
    case 4:
      if (m_nHasList == 0) return 0;
      m_strDescription = "Get the list";
      m_nRequestType = kTypeSearch;
      return 1;
    default:
      m_strDescription = "Undefined query";
      m_nRequestType = kTypeUndefined;
      return 0;
  }
}

void CQuery::SearchByFields(const RequestMap& map) {
  for (const auto& [key, text] : map) {
    std::uint8_t field = 0;
    if (!field_of_key(key, field)) {
      platform::trace("CQuery::SearchByFields: key \"%s\" names no field; not searched", key.c_str());
      continue;
    }
    // Once the AND is empty no later field can add anything.
    if (SearchField(text, field) == 0) break;
  }
}

int CQuery::SearchField(const std::string& text, std::uint8_t field) {
  if (text.empty()) return 1;
  const VELT_RESULTLIST found = m_connection.search(text, field);
  if (HoldsTexts()) {
    m_hResultList = m_connection.list_and(m_hResultList, found);
    // A consuming AND may hand back one of its arguments as the result;
    // destroying that handle would lose the new current list.
    if (found != m_hResultList) m_connection.list_destroy(found);
  } else {
    m_hResultList = found;
  }
  m_nHasList = 1;
  return m_hResultList != VELT_RESULTLIST_EMPTY ? 1 : 0;
}

int CQuery::IsEmpty() {
  if (!HoldsTexts()) return 1;
  return m_connection.count(m_hResultList) == 0 ? 1 : 0;
}

std::int32_t CQuery::GetCount() { return HoldsTexts() ? m_connection.count(m_hResultList) : 0; }

std::uint32_t CQuery::GetTextNumber(std::int32_t position) {
  return HoldsTexts() ? m_connection.text_number(m_hResultList, position) : 0;
}

std::string CQuery::GetListText() const { return "Querying list " + std::to_string(m_nListNumber); }

int CQuery::WriteReport(std::ostream& out) {
  ClearLastOpened();
  if (m_nHasList == 0) {
    out << "Cannot write an output file\n";
    return 0;
  }
  if (m_nRequestType == kTypeSearch) {
    const std::int32_t n = GetCount();
    if (n <= 0) {
      out << "Not found!\n";
    } else {
      out << n << " matching items found:\n" << m_nListNumber << "\n";
      std::string title;
      for (std::int32_t i = 0; i < n; ++i)
        out << (ReadTitle(i, title) ? title : std::string("Cannot retrieve document titles")) << "\n";
    }
    return 1;
  }
  if (m_nRequestType == kTypeFindDocument) {
    // The selected document, highlighted, is the report.
    OpenDocument(out, -1);
    return 1;
  }
  return 0;
}

}  // namespace koru::search
