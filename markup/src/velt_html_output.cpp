/*
 * Threads a running highlight count through XML sections as they are written, handing it to each
 * and reading it back.
 */
#include "koru/markup/velt_html_output.h"

#include "koru/markup/velt_xml_section.h"

namespace koru::markup {

void VeltHTMLOutput::Reset() {
  m_nHighlights = 0;
  VeltTaggedOutput::Reset();
}

int VeltHTMLOutput::WriteSectionNow(VeltSection& section) {
  // Locked sections are refused with 0 before the count is touched.
  if (section.IsLocked()) return 0;
  auto* xml = dynamic_cast<VeltXMLSection*>(&section);
  if (!xml) return VeltTaggedOutput::WriteSectionNow(section);
  xml->SetHighlights(m_nHighlights);
  int ok = VeltTaggedOutput::WriteSectionNow(section);
  m_nHighlights = xml->GetHighlights();
  return ok;
}

}  // namespace koru::markup
