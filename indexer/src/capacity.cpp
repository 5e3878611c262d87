/*
 * Decides whether each read text still fits the textbase's fixed limits on text count and on
 * sentence and paragraph unit data, and warns up front when a collection holds more documents than
 * the text limit allows. CapacityCheck keeps running totals in texts_ and in unit_bytes_ (one per
 * unit kind). admit advances them only for a text it takes, so it is called once per text in the
 * order the texts are stored.
 */
#include "koru/indexer/capacity.h"

namespace koru::indexer {
namespace {

std::string with_commas(std::uint64_t n) {
  std::string s = std::to_string(n);
  // Inserts a comma every three digits from the right. For 1234567, i=7 inserts at 4 to give
  // "1234,567", i=4 inserts at 1 to give "1,234,567", and i=1 stops.
  for (std::size_t i = s.size(); i > 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

// Unit data of one text as the unit files store it: its length byte (and
// u16 length) and the data.
std::size_t stored_unit_bytes(const std::string& units) { return units.size() + (units.size() <= 0xFF ? 1 : 3); }

}  // namespace

std::string capacity_plan(std::size_t documents) {
  // An empty result means every document fits.
  if (documents <= kMaxTexts) return {};
  return with_commas(documents) + " documents found, but a textbase holds at most " + with_commas(kMaxTexts) +
         " texts: the first " + with_commas(kMaxTexts) + " that can be read (in path order) are indexed, and the " +
         "remaining documents are listed as not indexed";
}

CapacityCheck::Verdict CapacityCheck::admit(const Text& text, std::vector<std::string>& notes, std::string& why) {
  if (texts_ >= kMaxTexts) {
    why = "the textbase holds no more texts (at most " + with_commas(kMaxTexts) + ")";
    return Verdict::kFull;
  }
  // Both unit encodings are built before any total changes, so a kSkip or kFull verdict leaves the
  // counters as they were.
  const std::string units[2] = {encode_units(text.sentences), encode_units(text.paragraphs)};
  for (const std::string& u : units)
    if (u.size() > 0xFFFF) {
      why = "more sentences or paragraphs than the 65,535 bytes of unit data a text holds";
      return Verdict::kSkip;
    }
  // Stored size counts a length prefix of 1 byte, or 3 past 255 bytes. For example, 300 bytes of
  // sentence units add 303 to the sentence total.
  for (int k = 0; k < 2; ++k)
    if (unit_bytes_[k] + stored_unit_bytes(units[k]) > kMaxUnitDataBytes) {
      why = std::string("the ") + (k == 0 ? "sentence" : "paragraph") + " file is full (16 MB of unit data) after " +
            with_commas(texts_) + " texts";
      return Verdict::kFull;
    }
  for (int k = 0; k < 2; ++k) unit_bytes_[k] += stored_unit_bytes(units[k]);
  ++texts_;

  // texts_ has already been incremented, so the note numbers this text from 1.
  const std::string which = "text " + std::to_string(texts_) + (text.source.empty() ? "" : " (" + text.source + ")");
  if (text.position_count > kProximityPositions)
    notes.push_back(which + ": " + with_commas(text.position_count - kProximityPositions) +
                    " words past position 65,535 are found by themselves but never by proximity");
  return Verdict::kTake;
}

}  // namespace koru::indexer
