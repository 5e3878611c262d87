// The search service: takes the request map of the search form, runs one
// engine search per filled-in field, ANDs the results into the current result
// list, and lists its titles. The document pane opens documents of the list
// through the same object.
//
// Texts in the map and the titles given back are in the textbase code page;
// callers convert at the user-interface edge.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "koru/search/textbase_connection.h"
#include "velt/velt.h"

namespace koru::markup {
class VeltHTMLParseHighlight;
}

namespace koru::search {

// Field keys ("000", "002" ... "007": "%03d" of the field number), "qtype"
// and "docNo", each with its text.
using RequestMap = std::map<std::string, std::string>;

class CQuery {
 public:
  // Request types as stored.
  static constexpr std::int32_t kTypeUndefined = 0;
  static constexpr std::int32_t kTypeSearch = 1;
  static constexpr std::int32_t kTypeFindDocument = 3;

  // Size of the buffer a title is read into, as the result list shows them.
  static constexpr std::int32_t kTitleSize = 200;

  explicit CQuery(CTextbaseConnection& connection = textbase_connection());
  ~CQuery();
  CQuery(const CQuery&) = delete;
  CQuery& operator=(const CQuery&) = delete;

  // Takes a request: "qtype" 1 searches the field keys anew, 3 selects the
  // document at "docNo" in the current list, 4 keeps the current list.
  // "qtype" is removed from MAP. 1 when the request was taken, 0 when not.
  int Request(RequestMap& map);
  // One SearchField per field key, stopping once the list is empty.
  void SearchByFields(const RequestMap& map);
  // ANDs the search of TEXT in FIELD into the current list; an empty TEXT
  // changes nothing. 1 while the current list may still hold texts.
  int SearchField(const std::string& text, std::uint8_t field);
  // 1 when there is no list or it holds no text.
  int IsEmpty();
  // The result of the last request as lines of text; 1 when written, 0
  // without a list or request.
  int WriteReport(std::ostream& out);

  // Appends the titles of the current list (or the line saying why there are
  // none) to TITLES, without trailing line breaks.
  void GetTitles(std::vector<std::string>& titles);
  // The title at POSITION (0-based) of the current list, or "" without one.
  std::string GetTitle(std::int32_t position);

  // Writes the highlighted copy of the document at POSITION of the current
  // list (-1: the stored document position) to ARCHIVE, with anchors HLN1 ...
  // HLN<count>; GetHighlightCount then gives the count. A text that cannot be
  // loaded or a document that does not parse leaves the count as it was.
  void OpenDocument(std::ostream& archive, std::int32_t position);
  // Hands the terms of the current list's query to HIGHLIGHTER: words and
  // wildcard words as highlight terms, word pairs around a proximity
  // operator as proximity checks.
  void AddHighlightTerms(markup::VeltHTMLParseHighlight& highlighter);

  // Number of texts of the current list (0 without one) and the text number
  // at POSITION (0 when there is none).
  std::int32_t GetCount();
  std::uint32_t GetTextNumber(std::int32_t position);

  bool HasList() const { return m_nHasList != 0; }
  VELT_RESULTLIST GetResultList() const { return m_hResultList; }
  std::int32_t GetListNumber() const { return m_nListNumber; }
  std::int32_t GetRequestType() const { return m_nRequestType; }
  std::int32_t GetDocumentPosition() const { return m_nDocumentPosition; }
  const std::string& GetDescription() const { return m_strDescription; }
  // "Querying list " and the list number, for diagnostics.
  std::string GetListText() const;

  // State of the document opened last, read by the document pane.
  std::int32_t GetLastListNumber() const { return m_nLastListNumber; }
  std::int32_t GetLastDocumentPosition() const { return m_nLastDocumentPosition; }
  std::int32_t GetLastCount() const { return m_nLastCount; }
  std::int32_t GetHighlightCount() const { return m_nHighlightCount; }

 private:
  void DestroyList();
  void ClearLastOpened();
  bool HoldsTexts() const { return m_nHasList != 0 && m_hResultList != VELT_RESULTLIST_EMPTY; }
  // The cleaned title at POSITION into TITLE; the engine's truth value.
  bool ReadTitle(std::int32_t position, std::string& title);

  CTextbaseConnection& m_connection;
  VELT_RESULTLIST m_hResultList = VELT_RESULTLIST_EMPTY;
  std::int32_t m_nListNumber = 0;
  std::int32_t m_nHasList = 0;
  std::int32_t m_nRequestType = kTypeUndefined;
  std::int32_t m_nDocumentPosition = 0;
  std::string m_strDescription;
  std::int32_t m_nLastListNumber = 0;
  std::int32_t m_nLastDocumentPosition = 0;
  std::int32_t m_nLastCount = 0;
  std::int32_t m_nHighlightCount = 0;
};

}  // namespace koru::search
