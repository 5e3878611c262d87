/*
 * Builds a text's stored bytes, in which byte 0x01 opens a mark and 0x02 closes it (F<n> for a
 * field change, p for a paragraph, =<word> for a keyword), and 0x07 ends a sentence. Appended
 * markup has these bytes and NUL turned into spaces, so they appear only where the methods here
 * place them.
 */
#include "koru/indexer/stored_text.h"

#include <algorithm>

namespace koru::indexer {
namespace {

constexpr char kOpen = '\x01';
constexpr char kClose = '\x02';
constexpr char kSentenceEnd = '\x07';

bool is_control(char c) { return c == '\0' || c == kOpen || c == kClose || c == kSentenceEnd; }

}  // namespace

void StoredText::append(std::string_view markup) {
  const std::size_t at = bytes_.size();
  bytes_ += markup;
  // Every byte rewritten, without a branch: the loop vectorises.
  for (auto it = bytes_.begin() + static_cast<std::ptrdiff_t>(at); it != bytes_.end(); ++it)
    *it = is_control(*it) ? ' ' : *it;
}

// A field mark is written only when the field changes, so repeated calls for the same field add
// nothing.
void StoredText::field(int field) {
  if (field == field_) return;
  field_ = field;
  bytes_.push_back(kOpen);
  bytes_ += "F" + std::to_string(field);
  bytes_.push_back(kClose);
}

void StoredText::paragraph() {
  bytes_.push_back(kOpen);
  bytes_.push_back('p');
  bytes_.push_back(kClose);
}

void StoredText::sentence_end() { bytes_.push_back(kSentenceEnd); }

void StoredText::keyword(std::string_view keyword) { keyword_at(bytes_.size(), keyword); }

// Control bytes and '>' are left out of the keyword, so "a>b" becomes 0x01 "=ab" 0x02.
void StoredText::keyword_at(std::size_t at, std::string_view keyword) {
  std::string mark(1, kOpen);
  mark.push_back('=');
  for (char c : keyword)
    if (!is_control(c) && c != '>') mark.push_back(c);
  // Only the opening byte and '=' are present: the keyword had nothing usable, so no mark is
  // added.
  if (mark.size() == 2) return;
  mark.push_back(kClose);
  // The position is clamped to the end. Inserting moves every later byte right by the mark's
  // length, so offsets taken earlier past AT shift.
  bytes_.insert(std::min(at, bytes_.size()), mark);
}

}  // namespace koru::indexer
