// Helpers for the highlighting tests: a highlighter on a memory buffer with
// visible markers ("[" run "]{n} ") and a publication's special tags.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "koru/markup/highlight_term.h"
#include "koru/markup/prox_check.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_xml_section.h"
#include "temp_dir.h"

namespace koru::markup::testing {

inline void SetMarkers(std::string start = "[", std::string end = "]", std::string anchor = "{%d}") {
  VeltXMLSection::s_strStart = std::move(start);
  VeltXMLSection::s_strEnd = std::move(end);
  VeltXMLSection::s_strAnchor = std::move(anchor);
}

// Inline elements that do not break paragraphs, and elements without content,
// as a publication's special-tags file lists them.
inline void LoadPublicationTags(VeltParseHTMLFile& parser) {
  static const koru::testing::TempDir dir;
  static const std::string path =
      dir.write("special.ini",
                "[Non-Breaking Tags]\nNumber=3\nTag 0=b\nTag 1=i\nTag 2=a\n"
                "[HTML End Tag Immediatly]\nNumber=5\nTag 0=br\nTag 1=img\nTag 2=base\n"
                "Tag 3=meta\nTag 4=link\n")
          .string();
  ASSERT_TRUE(parser.LoadSpecialTags(path));
}

inline std::unique_ptr<VeltHTMLParseHighlight> MakeHighlighter(config::FileINI* defs = nullptr) {
  auto h = VeltHTMLParseHighlight::Create(defs);
  LoadPublicationTags(*h);
  SetMarkers();
  return h;
}

inline std::unique_ptr<ProxCheck> MakeCheck(const char* first, const char* second, int unit,
                                            int distance, bool ordered, int field = 0) {
  std::vector<std::unique_ptr<HighlightTerm>> terms;
  terms.push_back(std::make_unique<HighlightTerm>(first, field));
  terms.push_back(std::make_unique<HighlightTerm>(second, field));
  return std::make_unique<ProxCheck>(std::move(terms), unit, distance, ordered);
}

// The copy of HTML highlighted with one proximity check.
inline std::string ProxCopy(const std::string& html, const char* first, const char* second,
                            int unit, int distance, bool ordered) {
  auto h = MakeHighlighter();
  h->AddProximity(MakeCheck(first, second, unit, distance, ordered));
  EXPECT_EQ(h->ParseBuffer(html), 1) << html;
  return h->GetCopy();
}

}  // namespace koru::markup::testing
