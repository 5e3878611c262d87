#include "koru/markup/match_pattern.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace koru::markup {

namespace {
constexpr std::size_t kStarSkip = 1000;
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?!") != std::string_view::npos;
}

// The pattern is read left to right with a skip allowance: "!" adds one, "*"
// sets it to 1000, and a literal byte may stand up to that many bytes ahead,
// after which the allowance starts again at 0 ("?" leaves it alone). The
// allowance at each pattern byte therefore depends on the pattern alone, so
// instead of trying each choice recursively (exponential with several "*")
// the set of word offsets reachable after each pattern byte is carried along.
bool MatchPattern(std::string_view word, std::string_view pattern) {
  if (!HasWildcards(pattern)) return word == pattern;

  // The longest word the pattern can match; longer words need no work.
  std::size_t longest = 0, skip = 0;
  for (char c : pattern) {
    if (c == '!') ++skip;
    else if (c == '*') skip = kStarSkip;
    else if (c == '?') ++longest;
    else longest += skip + 1, skip = 0;
  }
  longest += skip;
  const std::size_t n = word.size();
  if (n > longest) return false;

  thread_local std::vector<char> reach, next;
  reach.assign(n + 1, 0);
  next.assign(n + 1, 0);
  reach[0] = 1;
  skip = 0;
  for (char c : pattern) {
    if (c == '!') {
      ++skip;
      continue;
    }
    if (c == '*') {
      skip = kStarSkip;
      continue;
    }
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    if (c == '?') {
      for (std::size_t j = 0; j < n; ++j)
        if (reach[j]) next[j + 1] = 1, any = true;
    } else if (skip == 0) {
      for (std::size_t j = 0; j < n; ++j)
        if (reach[j] && word[j] == c) next[j + 1] = 1, any = true;
    } else {
      // Byte q may take C when some reachable offset j has j <= q <= j + skip.
      std::size_t last = 0;
      bool seen = false;
      for (std::size_t q = 0; q < n; ++q) {
        if (reach[q]) last = q, seen = true;
        if (seen && word[q] == c && q - last <= skip) next[q + 1] = 1, any = true;
      }
      skip = 0;
    }
    if (!any) return false;
    reach.swap(next);
  }
  // What is left of the word must fit in the allowance.
  for (std::size_t j = n + 1; j-- > 0;) {
    if (!reach[j]) continue;
    return n - j <= skip;
  }
  return false;
}

}  // namespace koru::markup
