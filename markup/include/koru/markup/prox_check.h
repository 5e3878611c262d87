// A proximity pair of the query: two terms whose hits count only where a word
// of the one stands within a distance of a word of the other, in words,
// sentences or paragraphs (or anywhere in the document, for the field unit).
// Pairs may cross section boundaries, so the check keeps, from section to
// section, the hits that a later word can still pair with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "koru/markup/highlight_term.h"
#include "koru/markup/prox_hit.h"

namespace koru::markup {

class VeltSection;

class ProxCheck {
 public:
  // TERMS in the order the query requires (term 0 before term 1 when
  // ORDERED); a check needs two. DISTANCE is the largest difference of
  // positions in UNIT (ProxHit units).
  ProxCheck(std::vector<std::unique_ptr<HighlightTerm>> terms, std::int32_t unit,
            std::int32_t distance, bool ordered);
  // The check for "FIRST <proximity> SECOND" of a query, from the 32-bit
  // value of its proximity operator: bits 0-10 the distance, bits 11-13 the
  // unit, bits 14-15 the order (0 either, 1 first before second, 2 second
  // before first: the terms are then taken the other way round).
  static std::unique_ptr<ProxCheck> FromOperator(std::string_view first, std::int32_t first_field,
                                                 std::string_view second, std::int32_t second_field,
                                                 std::uint32_t proximity);
  virtual ~ProxCheck();
  ProxCheck(const ProxCheck&) = delete;
  ProxCheck& operator=(const ProxCheck&) = delete;

  // Finds the hits of both terms in SECTION (the next section in document
  // order), marks the words of every pair they form with each other and with
  // hits kept from earlier sections, and keeps what may still pair.
  void Check(VeltSection& section);
  // Deletes every hit, releasing their sections (end of a document).
  void DeleteHits();

  std::int32_t GetField() const { return m_nField; }
  std::int32_t GetUnit() const { return m_nUnit; }
  std::int32_t GetDistance() const { return m_nDistance; }
  bool IsOrdered() const { return m_bOrdered; }
  const std::vector<std::unique_ptr<HighlightTerm>>& GetTerms() const { return m_listTerms; }
  // Hits kept for later sections.
  std::size_t HitCount() const { return m_listHits[0].size() + m_listHits[1].size(); }

 private:
  using HitList = std::deque<std::unique_ptr<ProxHit>>;

  bool Windowed() const;
  // A and C (A not after C) are close enough and share the unit's container.
  bool MayPair(const ProxHit& a, const ProxHit& c) const;
  void PairNewHits(const std::size_t (&first_new)[2]);
  void Compact(int term, std::size_t from);
  void PruneBelow(std::int64_t position);

  std::vector<std::unique_ptr<HighlightTerm>> m_listTerms;
  std::int32_t m_nField = -1;
  std::int32_t m_nUnit;
  std::int32_t m_nDistance;
  // Per term, ascending (ProxHit::Less). Kept: each term's latest hit, which
  // later words of the other term may pair with, and the unpaired hits that
  // no hit of the other term follows yet.
  HitList m_listHits[2];
  std::int32_t m_nWindowStart = 0;
  std::int32_t m_nWindowEnd = 0;
  bool m_bOrdered;
  std::uint32_t m_nSerial = 0;  // sections examined so far
};

}  // namespace koru::markup
