/*
 * Normalizes keyword-list items into their indexed form. Each character is folded with
 * velt::char_fold, a run of blanks inside an item becomes one 0xA0 character, and blanks at either
 * end are dropped, as is one final period. keyword_has_word tells whether a form holds any word
 * character.
 */
#include "koru/indexer/keyword_list.h"

#include <algorithm>

#include "chartable.h"

namespace koru::indexer {
namespace {

constexpr char kQuotedSpace = '\xA0';

// Control characters and space count as blanks unless the table makes them word characters; 160 is
// always a blank.
bool blank(unsigned char c) { return (c < 33 && !velt::is_word_char(c)) || c == 160; }

}  // namespace

std::string keyword_form(std::string_view item) {
  std::string form;
  bool pending_blank = false;
  for (unsigned char c : item) {
    if (blank(c)) {
      pending_blank = !form.empty();
      continue;
    }
    const unsigned char folded = velt::char_fold(c);
    if (folded == 0) break;  // it ends a query term too
    if (pending_blank) form.push_back(kQuotedSpace);
    pending_blank = false;
    form.push_back(static_cast<char>(folded));
  }
  // Only one final period is removed, then any 0xA0 left at the end.
  if (!form.empty() && form.back() == '.') form.pop_back();
  while (!form.empty() && form.back() == kQuotedSpace) form.pop_back();
  return form;
}

bool keyword_has_word(std::string_view form) {
  return std::any_of(form.begin(), form.end(), [](char c) { return velt::is_word_char(static_cast<unsigned char>(c)); });
}

}  // namespace koru::indexer
