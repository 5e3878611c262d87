/*
 * Records one word that matched a proximity term, with its sentence and paragraph numbers and a
 * position in the check's unit; each hit holds a reference on its section from construction to
 * destruction.
 */
#include "koru/markup/prox_hit.h"

#include "koru/markup/velt_section.h"

namespace koru::markup {

ProxHit::ProxHit(VeltSection& section, SectionWord& word, std::int32_t unit, std::int32_t term,
                 std::uint32_t serial)
    : m_pSection(&section),
      m_nPosition(0),
      m_pWord(&word),
      m_nTerm(term),
      m_nSentence(section.GetSentenceNumber(word)),
      m_nParagraph(section.GetParagraphNumber(word)),
      m_nOrder((std::uint64_t{serial} << 32) | static_cast<std::uint32_t>(word.m_nIndex)) {
  // Units other than these three leave the position at 0.
  switch (unit) {
    case kUnitParagraph: m_nPosition = m_nParagraph; break;
    case kUnitSentence: m_nPosition = m_nSentence; break;
    case kUnitWord: m_nPosition = section.GetWordNumber(word); break;
    default: break;
  }
  section.AddRef();
}

ProxHit::~ProxHit() { m_pSection->Release(); }

void ProxHit::Mark() {
  m_bPaired = true;
  m_pWord->m_bHit = true;
}

}  // namespace koru::markup
