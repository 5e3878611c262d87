#include "koru/markup/velt_xml_section.h"

#include <algorithm>

#include "koru/markup/markup_text.h"

namespace koru::markup {

std::string VeltXMLSection::s_strStart;
std::string VeltXMLSection::s_strEnd;
std::string VeltXMLSection::s_strAnchor;

std::string VeltXMLSection::EscapeText(std::string_view text) { return EscapeHtmlText(text); }

// The bytes FROM .. TO - 1 written out, with words FIRST .. LAST looked at for
// hits. A run covers consecutive hits and the bytes between them; a run that
// reaches word LAST takes everything up to TO. HIGHLIGHTS numbers the anchors.
std::string VeltXMLSection::Markup(std::size_t first, std::size_t last, std::size_t from,
                                   std::size_t to, std::int32_t& highlights) const {
  std::string out;
  auto escape = [&](std::size_t a, std::size_t b) {
    AppendEscapedHtml(out, m_strText, a, b, &m_arrDecodedAmps);
  };
  out.reserve(to - from + 16);
  std::size_t pos = from;
  bool open = false;
  std::size_t run_end = 0;
  auto close_run = [&](std::size_t end) {
    ++highlights;
    out += s_strStart;
    escape(pos, end);
    out += s_strEnd;
    out += FormatAnchor(s_strAnchor, highlights);
    out += ' ';
    pos = end;
    open = false;
  };
  for (std::size_t i = first; i <= last; ++i) {
    const SectionWord& w = m_arrWords[i];
    if (w.m_bHit) {
      if (!open) {
        auto start = static_cast<std::size_t>(w.m_nStart);
        escape(pos, start);
        pos = start;
        open = true;
      }
      run_end = static_cast<std::size_t>(w.m_nEnd) + 1;
    } else if (open) {
      close_run(run_end);
    }
  }
  if (open) close_run(to);
  else escape(pos, to);
  return out;
}

void VeltXMLSection::ApplyMarkup() {
  if (m_bMarkupApplied) return;
  m_bMarkupApplied = true;
  // Without hits and without a byte that escaping changes, the written form
  // is the text itself (the case of most sections).
  const bool hits = std::any_of(m_arrWords.begin(), m_arrWords.end(),
                                [](const SectionWord& w) { return w.m_bHit; });
  if (!hits && FindHtmlSpecial(m_strText, 0, m_strText.size()) == m_strText.size()) {
    m_arrDecodedAmps.clear();
    return;
  }
  std::string out;
  if (m_arrWords.empty()) out = EscapeHtmlText(m_strText, &m_arrDecodedAmps);
  else out = Markup(0, m_arrWords.size() - 1, 0, m_strText.size(), m_nHighlights);
  m_strText.swap(out);
  m_arrDecodedAmps.clear();  // offsets into the old text
}

std::string VeltXMLSection::GetTextRange(std::int32_t first, std::int32_t last) const {
  if (m_arrWords.empty() || m_bMarkupApplied) return VeltSection::GetTextRange(first, last);
  auto count = static_cast<std::int32_t>(m_arrWords.size());
  auto a = static_cast<std::size_t>(std::clamp(first, 0, count - 1));
  auto b = static_cast<std::size_t>(std::clamp(last, 0, count - 1));
  if (b < a) return {};
  std::int32_t highlights = m_nHighlights;
  return Markup(a, b, static_cast<std::size_t>(m_arrWords[a].m_nStart),
                static_cast<std::size_t>(m_arrWords[b].m_nEnd) + 1, highlights);
}

}  // namespace koru::markup
