#include "koru/markup/prox_check.h"

#include <algorithm>

#include "koru/markup/velt_section.h"

namespace koru::markup {

ProxCheck::ProxCheck(std::vector<std::unique_ptr<HighlightTerm>> terms, std::int32_t unit,
                     std::int32_t distance, bool ordered)
    : m_listTerms(std::move(terms)), m_nUnit(unit), m_nDistance(distance), m_bOrdered(ordered) {
  if (!m_listTerms.empty() && m_listTerms.front()) m_nField = m_listTerms.front()->GetField();
}

std::unique_ptr<ProxCheck> ProxCheck::FromOperator(std::string_view first,
                                                   std::int32_t first_field,
                                                   std::string_view second,
                                                   std::int32_t second_field,
                                                   std::uint32_t proximity) {
  const auto distance = static_cast<std::int32_t>(proximity & 0x7ff);
  const auto unit = static_cast<std::int32_t>((proximity >> 11) & 7);
  const std::uint32_t order = (proximity >> 14) & 3;
  std::vector<std::unique_ptr<HighlightTerm>> terms;
  terms.push_back(std::make_unique<HighlightTerm>(first, first_field));
  terms.push_back(std::make_unique<HighlightTerm>(second, second_field));
  if (order == 2) std::swap(terms[0], terms[1]);
  return std::make_unique<ProxCheck>(std::move(terms), unit, distance, order != 0);
}

ProxCheck::~ProxCheck() { DeleteHits(); }

bool ProxCheck::Windowed() const {
  return m_nUnit == ProxHit::kUnitParagraph || m_nUnit == ProxHit::kUnitSentence ||
         m_nUnit == ProxHit::kUnitWord;
}

bool ProxCheck::MayPair(const ProxHit& a, const ProxHit& c) const {
  if (std::int64_t{c.m_nPosition} - a.m_nPosition > m_nDistance) return false;
  if (m_nUnit == ProxHit::kUnitSentence && a.m_nParagraph != c.m_nParagraph) return false;
  if (m_nUnit == ProxHit::kUnitWord && a.m_nSentence != c.m_nSentence) return false;
  return true;
}

void ProxCheck::Check(VeltSection& section) {
  if (m_listTerms.size() < 2 || !m_listTerms[0] || !m_listTerms[1] || section.IsEmpty()) return;
  ++m_nSerial;
  if (Windowed()) {
    const SectionWord& first = *section.GetFirstWord();
    switch (m_nUnit) {
      case ProxHit::kUnitParagraph:
        m_nWindowStart = section.GetFirstParagraphNumber();
        m_nWindowEnd = section.GetLastParagraphNumber();
        break;
      case ProxHit::kUnitSentence:
        m_nWindowStart = section.GetFirstSentenceNumber();
        m_nWindowEnd = section.GetLastSentenceNumber();
        break;
      default:
        m_nWindowStart = section.GetWordNumber(first);
        m_nWindowEnd = section.GetLastWordNumber();
        break;
    }
    PruneBelow(std::int64_t{m_nWindowStart} - m_nDistance);
  }

  std::size_t first_new[2] = {m_listHits[0].size(), m_listHits[1].size()};
  SectionWord* const words = section.GetFirstWord();  // not empty: checked above
  SectionWord* const end = words + section.GetWordCount();
  for (int t = 0; t < 2; ++t) {
    const HighlightTerm& term = *m_listTerms[static_cast<std::size_t>(t)];
    for (SectionWord* w = words; w != end; ++w)
      if (term.Matches(w->m_strText))
        m_listHits[t].push_back(std::make_unique<ProxHit>(section, *w, m_nUnit, t, m_nSerial));
  }
  const bool got[2] = {m_listHits[0].size() > first_new[0], m_listHits[1].size() > first_new[1]};
  if (got[0] || got[1]) {
    PairNewHits(first_new);
    // Term 0 first: in an ordered check it must see the term 1 hits before
    // they are dropped. When the other term gained hits, every kept hit of
    // this term has its pairing settled; otherwise only the new ones and the
    // former latest need a look.
    for (int t = 0; t < 2; ++t) {
      std::size_t from = got[1 - t] ? 0 : (first_new[t] > 0 ? first_new[t] - 1 : 0);
      Compact(t, from);
    }
  }
  // A later word has a position of at least the window end. For words, a
  // hit exactly the distance before the end could pair only with a later
  // word numbered the end itself: the next section's first word, which
  // shares the number of this section's last word but stands after it, one
  // word too far. Such hits go too, so that a tag between two words does
  // not bring them closer.
  if (Windowed()) {
    const std::int64_t overlap = m_nUnit == ProxHit::kUnitWord ? 1 : 0;
    PruneBelow(std::int64_t{m_nWindowEnd} - m_nDistance + overlap);
  }
}

// Each new hit pairs when its nearest hit of the other term before it (for
// the second term of an ordered check) or after it (for the first) may pair:
// positions and containers only grow in document order, so no farther hit
// can pair when the nearest cannot. Kept hits that were still waiting for a
// hit of the other term after them take the first new one.
void ProxCheck::PairNewHits(const std::size_t (&first_new)[2]) {
  auto less = [](const std::unique_ptr<ProxHit>& a, const std::unique_ptr<ProxHit>& b) {
    return ProxHit::Less(*a, *b);
  };
  for (int t = 0; t < 2; ++t) {
    HitList& mine = m_listHits[t];
    HitList& other = m_listHits[1 - t];
    const bool look_back = !m_bOrdered || t == 1;
    const bool look_ahead = !m_bOrdered || t == 0;
    if (first_new[t] < mine.size()) {
      auto start = mine.begin() + static_cast<std::ptrdiff_t>(first_new[t]);
      std::size_t k = static_cast<std::size_t>(
          std::lower_bound(other.begin(), other.end(), *start, less) - other.begin());
      for (auto it = start; it != mine.end(); ++it) {
        ProxHit& h = **it;
        while (k < other.size() && ProxHit::Less(*other[k], h)) ++k;
        ProxHit* after = k < other.size() ? other[k].get() : nullptr;
        ProxHit* before = (after && !ProxHit::Less(h, *after)) ? after
                          : k > 0                             ? other[k - 1].get()
                                                              : nullptr;
        if (look_back && before && MayPair(*before, h)) h.Mark(), before->Mark();
        if (look_ahead && after && MayPair(h, *after)) h.Mark(), after->Mark();
      }
    }
    if (look_ahead && first_new[1 - t] < other.size()) {
      const ProxHit& next = *other[first_new[1 - t]];
      for (std::size_t i = first_new[t]; i-- > 0;) {
        ProxHit& y = *mine[i];
        if (y.m_bPaired) continue;
        if (!MayPair(y, next)) break;  // earlier hits are farther still
        y.Mark();
      }
    }
  }
}

// Drops, from position FROM of a term's list on, the hits that no later word
// can change or use: paired hits other than the latest, and unpaired hits
// that already have a hit of the other term after them. An ordered check's
// second term is of no use to later words at all.
void ProxCheck::Compact(int term, std::size_t from) {
  HitList& mine = m_listHits[term];
  std::vector<std::unique_ptr<ProxHit>> dropped;
  if (m_bOrdered && term == 1) {
    for (auto& h : mine) dropped.push_back(std::move(h));
    mine.clear();
  } else {
    const HitList& other = m_listHits[1 - term];
    const ProxHit* other_last = other.empty() ? nullptr : other.back().get();
    std::vector<std::unique_ptr<ProxHit>> tail;
    for (std::size_t i = from; i < mine.size(); ++i) tail.push_back(std::move(mine[i]));
    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(from), mine.end());
    for (std::size_t i = 0; i < tail.size(); ++i) {
      ProxHit& h = *tail[i];
      bool settled = other_last && !ProxHit::Less(*other_last, h);
      bool keep = i + 1 == tail.size() || (!h.m_bPaired && !settled);
      (keep ? mine.emplace_back() : dropped.emplace_back()) = std::move(tail[i]);
    }
  }
  // Released only now: a release may write sections out.
  for (auto& h : dropped) h.reset();
}

void ProxCheck::PruneBelow(std::int64_t position) {
  for (HitList& list : m_listHits) {
    while (!list.empty() && list.front()->m_nPosition < position) {
      std::unique_ptr<ProxHit> h = std::move(list.front());
      list.pop_front();
    }
  }
}

void ProxCheck::DeleteHits() {
  for (HitList& list : m_listHits) {
    while (!list.empty()) {
      std::unique_ptr<ProxHit> h = std::move(list.front());
      list.pop_front();
    }
  }
}

}  // namespace koru::markup
