// What a textbase can hold, checked as documents come in rather than when
// the files are written: a build that cannot fit says so at once and keeps
// what fits, instead of failing at the end with nothing written.
//
//   texts                 174,783 (the sentence and paragraph head files
//                         point at no later text; the text files alone
//                         would number 262,143)
//   positions per text    any number; words past position 65,535 are found
//                         by themselves but never by proximity
//   stored bytes a text   16,776,959; pages are cut before a '>' at most
//                         about 45 KB apart, else the text is stored only up
//                         to where the last cut reaches (told when the text
//                         files are written)
//   unit data a text      65,535 bytes (some 65,000 sentences)
//   sentence, paragraph   16 MB of unit data each (24-bit offsets)
//   files                 a document larger than 64 MB is not read
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/unit_index_writer.h"

namespace koru::indexer {

// The most texts a textbase holds.
constexpr std::uint32_t kMaxTexts = kMaxUnitText < kMaxTextNumber ? kMaxUnitText : kMaxTextNumber;
// Word positions that proximity reaches: the positional index keeps 16 bits.
constexpr std::uint32_t kProximityPositions = 0x10000;
// The unit data files address their texts with 24 bits.
constexpr std::size_t kMaxUnitDataBytes = 0xFFFFFF;

// What a build of DOCUMENTS documents will do, said before any is read;
// empty when they all fit.
std::string capacity_plan(std::size_t documents);

// Decides, text after text in text-number order, what goes in.
class CapacityCheck {
 public:
  enum class Verdict {
    kTake,  // the next text; NOTES may hold warnings about it
    kSkip,  // this text cannot be held (WHY), later ones still may
    kFull,  // nothing more fits (WHY); this and the later documents stay out
  };
  // TEXT as the next text. When taken, counts what it adds to the files.
  Verdict admit(const Text& text, std::vector<std::string>& notes, std::string& why);

  std::uint32_t texts() const { return texts_; }

 private:
  std::uint32_t texts_ = 0;
  std::size_t unit_bytes_[2] = {0, 0};  // sentence and paragraph data so far
};

}  // namespace koru::indexer
