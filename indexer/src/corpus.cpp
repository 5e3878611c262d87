/*
 * Maps a word position in a text to the index of the sentence or paragraph holding it, by binary
 * search over units sorted by first_position.
 */
#include "koru/indexer/corpus.h"

#include <algorithm>

namespace koru::indexer {
namespace {

std::uint32_t unit_of(const std::vector<Unit>& units, std::uint32_t position) {
  const auto after = std::upper_bound(units.begin(), units.end(), position,
                                      [](std::uint32_t p, const Unit& u) { return p < u.first_position; });
  // The unit just before the first one starting after position holds it. For units starting at 0,
  // 5 and 9, position 7 gives 1. Positions before the first unit give 0.
  return after == units.begin() ? 0 : static_cast<std::uint32_t>(after - units.begin() - 1);
}

}  // namespace

std::uint32_t Text::sentence_of(std::uint32_t position) const { return unit_of(sentences, position); }
std::uint32_t Text::paragraph_of(std::uint32_t position) const { return unit_of(paragraphs, position); }

}  // namespace koru::indexer
