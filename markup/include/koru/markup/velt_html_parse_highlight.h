// The highlighting parser: copies an HTML document and, in every text
// section, marks the words that match the current query's terms and
// proximity pairs, each run of marked words wrapped in the highlight markup
// and followed by a numbered anchor. A term counts only in text whose tag
// path belongs to its field. The copy carries a BASE element so that its
// relative links resolve against the document's own location, and goes to
// the archive in one piece, in the document's own encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "koru/config/field_mask.h"
#include "koru/markup/highlight_term.h"
#include "koru/markup/prox_check.h"
#include "koru/markup/velt_parse_html_file.h"
#include "koru/platform/codepage.h"

namespace koru::config {
class FileINI;
}

namespace koru::markup {

class VeltHTMLParseHighlight : public VeltParseHTMLFile {
 public:
  // Open elements beyond which a start tag no longer changes the fields.
  static constexpr std::size_t kMaxFieldDepth = 256;

  // Reads the highlight markup from the application profile.
  VeltHTMLParseHighlight();
  ~VeltHTMLParseHighlight() override;

  // A highlighter ready for use: a VeltHTMLOutput on a memory buffer, output
  // and sections enabled, FIELD_DEFS (may be none: then only field 0 terms
  // mark anything).
  static std::unique_ptr<VeltHTMLParseHighlight> Create(config::FileINI* field_defs);

  // [HIGHLIGHT] Start, End and Anchor of the application profile (empty by
  // default) into the markup strings shared by all sections.
  static void LoadMarkupStrings();

  std::unique_ptr<VeltOutput> CreateOutput() override;
  // Reads the file in its own encoding (byte-order mark, declared charset,
  // UTF-8 when valid, else Windows-1252) and parses it in the code page; the
  // copy goes back to that encoding, with the byte-order mark it had.
  int ParseFile(const std::string& path) override;
  // TEXT is in the code page; the copy is converted to the charset the text
  // declares, if any.
  int ParseBuffer(std::string_view text) override;
  int OnEndOfInput() override;
  void Reset() override;
  void OnSection(std::unique_ptr<VeltSection> section) override;
  void OnStartTag(const VeltTag& tag) override;
  int OnEndTag(const std::string& name) override;

  void ClearTerms();
  void AddTerm(std::unique_ptr<HighlightTerm> term);
  void AddProximity(std::unique_ptr<ProxCheck> check);
  void SetFieldDefs(config::FileINI* field_defs) { m_pFieldDefs = field_defs; }
  void SetBaseHref(std::string href) { m_strBaseHref = std::move(href); }
  // Receives the finished copy; not owned. None: the copy is only kept in
  // the output buffer.
  void SetArchive(std::ostream* archive) { m_pArchive = archive; }
  std::ostream* GetArchive() const { return m_pArchive; }
  void SetFieldFileType(int file_type);
  // Number of anchors in the copy delivered by the last successful parse.
  std::int32_t GetHighlightCount() const { return m_nHighlights; }
  // Whether the last document parsed had a BODY element: without one the
  // count stays 0 whatever the copy holds.
  bool HasBody() const { return m_bBodySeen; }

  const std::vector<std::unique_ptr<HighlightTerm>>& GetTerms() const { return m_listTerms; }
  const std::vector<std::unique_ptr<ProxCheck>>& GetProximity() const { return m_listProximity; }
  const config::FieldMask& GetActiveFields() const { return m_fieldsActive; }
  // The copy as delivered to the archive by the last successful parse.
  const std::string& GetCopy() const { return m_strCopy; }

 private:
  void WriteBase(bool in_head);
  bool FieldActive(std::int32_t field) const;
  void DeleteAllHits();

  config::FileINI* m_pFieldDefs = nullptr;
  std::vector<std::unique_ptr<HighlightTerm>> m_listTerms;
  std::vector<std::unique_ptr<ProxCheck>> m_listProximity;
  config::FieldMask m_fieldsActive;
  std::string m_strBaseHref;
  bool m_bBaseWritten = false;
  bool m_bBodySeen = false;  // a BODY start or end tag was read
  std::int32_t m_nHighlights = 0;
  std::ostream* m_pArchive = nullptr;
  // Encoding the copy is converted to, and whether it starts with a BOM.
  platform::Encoding m_encDocument = platform::Encoding::kWindows1252;
  bool m_bBom = false;
  std::string m_strCopy;
};

// The process-wide highlighter that the search service creates on first use
// and reuses for every document; none at start. Not owned here.
VeltHTMLParseHighlight* GetHighlighter();
void SetHighlighter(VeltHTMLParseHighlight* highlighter);

}  // namespace koru::markup
