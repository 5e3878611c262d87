// A section written as HTML: its text escaped again, and each run of words
// marked as hits wrapped in the highlight markup and followed by a numbered
// anchor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "koru/markup/velt_section.h"

namespace koru::markup {

class VeltXMLSection : public VeltSection {
 public:
  using VeltSection::VeltSection;

  // Replaces the text by its written form. Runs once: a write that failed
  // and is tried again must not escape or number the text twice.
  void ApplyMarkup() override;
  // The written form of the words FIRST .. LAST (clamped), numbering anchors
  // on from m_nHighlights without changing it.
  std::string GetTextRange(std::int32_t first, std::int32_t last) const override;

  // The HTML escaping of a text that did not come through entity decoding.
  static std::string EscapeText(std::string_view text);

  std::int32_t GetHighlights() const { return m_nHighlights; }
  void SetHighlights(std::int32_t n) { m_nHighlights = n; }

  // Markup around each run of hits, and the anchor after it: a pattern with
  // one integer conversion for the highlight number. Shared by all sections.
  static std::string s_strStart;
  static std::string s_strEnd;
  static std::string s_strAnchor;

 private:
  std::string Markup(std::size_t first, std::size_t last, std::size_t from, std::size_t to,
                     std::int32_t& highlights) const;

  std::int32_t m_nHighlights = 0;
  bool m_bMarkupApplied = false;
};

}  // namespace koru::markup
