// A word of a section that matched one term of a proximity check. The hit
// holds a reference to its section, so the writer keeps the section back
// while the hit may still be paired.
#pragma once

#include <cstdint>

namespace koru::markup {

class VeltSection;
struct SectionWord;

class ProxHit {
 public:
  // Units of distance; any other unit puts every hit at position 0.
  static constexpr std::int32_t kUnitField = 1;
  static constexpr std::int32_t kUnitParagraph = 2;
  static constexpr std::int32_t kUnitSentence = 3;
  static constexpr std::int32_t kUnitWord = 4;

  // SERIAL numbers the sections a check has examined, in document order.
  ProxHit(VeltSection& section, SectionWord& word, std::int32_t unit, std::int32_t term,
          std::uint32_t serial);
  // Releases the section, which may write (and delete) it.
  ~ProxHit();
  ProxHit(const ProxHit&) = delete;
  ProxHit& operator=(const ProxHit&) = delete;

  // Smaller position first; equal positions in document order. (Word numbers
  // overlap at section boundaries, so the index within the section alone
  // would put the next section's first word before this one's last.)
  static bool Less(const ProxHit& a, const ProxHit& b) {
    return a.m_nPosition != b.m_nPosition ? a.m_nPosition < b.m_nPosition : a.m_nOrder < b.m_nOrder;
  }

  // Marks the word as a hit of the check.
  void Mark();

  VeltSection* m_pSection;
  std::int32_t m_nPosition;
  SectionWord* m_pWord;
  std::int32_t m_nTerm;
  std::int32_t m_nSentence;   // the containers that word and sentence proximity
  std::int32_t m_nParagraph;  // require two hits to share
  std::uint64_t m_nOrder;     // document order: section serial, word index
  bool m_bPaired = false;
};

}  // namespace koru::markup
