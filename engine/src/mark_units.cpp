#include "mark_units.h"

#include <algorithm>

#include "chartable.h"
#include "query_node.h"
#include "text_match.h"

namespace velt {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

unsigned char at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The byte 2 (or 0, or the end) that closes the control sequence at POS.
std::size_t sequence_close(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != '\x02' && text[pos] != '\0') ++pos;
  return pos;
}

// Walking back from the byte at I, with the byte after it FOLLOWING: true
// when the walk stops here.
bool unit_boundary(unsigned char c, int following, std::uint32_t unit) {
  const bool blank_follows = following == ' ' || following == '\t' || following == '\n';
  return (unit == kUnitParagraph && c == '\n' && following == '\n') ||
         (unit == kUnitWord && is_blank(c)) || (unit == kUnitSentence && c == '.' && blank_follows);
}

// The kinds of following byte that unit_boundary tells apart.
int following_kind(int following) {
  if (following == '\n') return 1;
  if (following == ' ' || following == '\t') return 2;
  return 0;
}

// The effect of one byte outside control sequences on a boundary count;
// true when it counts a boundary.
template <typename State>
bool count_byte(unsigned char c, State& st, std::uint32_t unit) {
  if (c == 7) {
    if (unit == kUnitSentence) st.pending = true;
  } else if (c == '\t') {
    if (unit == kUnitWord) st.pending = true;
  } else if (c == '\n' || c == ' ') {
    if (st.backslash) st.backslash = false;
    else if (unit == kUnitWord) st.pending = true;
  } else if (c == 2 || c == '\r' || c == '{' || c == '}') {
    st.backslash = false;
  } else if (c == '\\') {
    st.backslash = true;
  } else if (is_word_char(c) && st.pending) {
    st.pending = false;
    return true;
  }
  return false;
}

// Bytes whose effect depends on the backslash state or changes it (a 0
// ends every walk).
bool reads_backslash(unsigned char c) {
  return c == 0 || c == ' ' || c == '\n' || c == 2 || c == '\r' || c == '{' || c == '}' || c == '\\';
}

}  // namespace

std::size_t unit_start(std::string_view text, std::size_t a, std::size_t s, std::uint32_t unit) {
  if (unit == kUnitField) {
    while (s < text.size() && !is_word_char(at(text, s))) ++s;
    return s;
  }
  std::size_t candidate = a;
  int following = -1;
  for (std::size_t i = a + 1; i-- > s;) {
    const unsigned char c = at(text, i);
    if (c == 2) {
      while (i > s && at(text, i) != 1) --i;
      following = 1;
      continue;
    }
    if (is_word_char(c)) candidate = i;
    else if (unit_boundary(c, following, unit)) return candidate;
    following = c;
  }
  return candidate;
}

std::uint32_t count_boundaries(std::string_view text, std::size_t x, std::size_t y,
                               std::uint32_t unit, std::uint32_t limit) {
  struct {
    bool pending = false, backslash = false;
  } st;
  std::uint32_t count = 0;
  for (std::size_t i = x; i < text.size() && count <= limit; ++i) {
    const unsigned char c = at(text, i);
    if (c == 0) break;
    if (c == 1) {
      if (unit == kUnitParagraph && at(text, i + 1) == 'p') st.pending = true;
      const std::size_t close = sequence_close(text, i);
      if (y >= i && y <= close) break;
      i = close;
      continue;
    }
    if (count_byte(c, st, unit)) ++count;
    if (i == y) break;
  }
  return count;
}

// ------------------------------------------------------------ unit starts

UnitStarts::UnitStarts(std::string_view text, std::size_t s, std::size_t end, std::uint32_t unit)
    : text_(text), s_(s), end_(std::min(end, text.size())), unit_(unit), field_start_(s) {
  if (unit == kUnitField)
    while (field_start_ < text.size() && !is_word_char(at(text, field_start_))) ++field_start_;
}

std::size_t UnitStarts::operator()(std::size_t a) {
  if (unit_ == kUnitField) return field_start_;
  if (a < s_ || a >= end_ || end_ >= kNone) return unit_start(text_, a, s_, unit_);
  if (lowest_.empty()) lowest_.assign(3 * (end_ - s_), 0);
  // Walk back from A as unit_start does, recording each state passed
  // until one whose outcome is known, then give the outcome to them all.
  // The word unit stops at a blank whatever follows it.
  auto slot = [&](std::size_t i, int following) {
    return 3 * (i - s_) + static_cast<std::size_t>(unit_ == kUnitWord ? 0 : following_kind(following));
  };
  path_.clear();
  std::uint32_t outcome = kNone;  // what lies beyond the last state passed
  int following = -1;
  for (std::size_t i = a + 1; i-- > s_;) {
    const std::size_t here = slot(i, following);
    if (lowest_[here] != 0) {
      outcome = lowest_[here];
      break;
    }
    path_.push_back(static_cast<std::uint32_t>(here));
    const unsigned char c = at(text_, i);
    if (c == 2) {
      while (i > s_ && at(text_, i) != 1) --i;
      following = 1;
      continue;
    }
    if (!is_word_char(c) && unit_boundary(c, following, unit_)) break;
    following = c;
  }
  for (std::size_t k = path_.size(); k-- > 0;) {
    const std::size_t here = path_[k];
    const std::size_t i = s_ + here / 3;
    // A word character here is the walk's answer unless one further back
    // is (a state reached after a byte 2 is the byte 2 itself: no word).
    if (outcome == kNone && is_word_char(at(text_, i))) outcome = static_cast<std::uint32_t>(i + 1);
    lowest_[here] = outcome;
  }
  return outcome == kNone ? a : outcome - 1;
}

// ------------------------------------------------------- boundary counts

BoundaryCounts::BoundaryCounts(std::string_view text, std::size_t s, std::uint32_t unit)
    : text_(text), s_(s), unit_(unit), walked_(s) {}

void BoundaryCounts::walk_to(std::size_t pos) {
  while (!walk_done_ && walked_ <= pos) {
    const std::size_t i = walked_;
    if (i >= text_.size()) {
      walk_done_ = true;
      break;
    }
    const unsigned char c = at(text_, i);
    states_.push_back(static_cast<std::uint8_t>(1 + (walk_state_.pending ? 2 : 0) + (walk_state_.backslash ? 1 : 0)));
    counts_.push_back(walk_count_);
    if (c == 0) {
      walk_done_ = true;
      break;
    }
    if (c == 1) {
      if (unit_ == kUnitParagraph && at(text_, i + 1) == 'p') walk_state_.pending = true;
      const std::size_t close = std::min(sequence_close(text_, i), text_.size() - 1);
      for (std::size_t j = i + 1; j <= close; ++j) {
        states_.push_back(0);
        counts_.push_back(walk_count_);
      }
      walked_ = close + 1;
      continue;
    }
    if (count_byte(c, walk_state_, unit_)) ++walk_count_;
    walked_ = i + 1;
  }
}

bool BoundaryCounts::visited(std::size_t i) const {
  return i >= s_ && i - s_ < states_.size() && states_[i - s_] != 0;
}

BoundaryCounts::State BoundaryCounts::state_at(std::size_t i) const {
  const std::uint8_t v = static_cast<std::uint8_t>(states_[i - s_] - 1);
  return State{(v & 2) != 0, (v & 1) != 0};
}

std::uint32_t BoundaryCounts::count_before(std::size_t i) {
  walk_to(i);
  return i >= s_ && i - s_ < counts_.size() ? counts_[i - s_] : walk_count_;
}

std::size_t BoundaryCounts::next_resolver(std::size_t i) {
  if (resolver_.size() < states_.size()) resolver_.resize(states_.size(), 0);
  std::size_t j = i;
  for (;; ++j) {
    walk_to(j);
    if (j >= text_.size() || j - s_ >= states_.size()) {
      j = text_.size();
      break;
    }
    if (resolver_.size() < states_.size()) resolver_.resize(states_.size(), 0);
    if (resolver_[j - s_] != 0) {
      j = s_ + resolver_[j - s_] - 1;
      break;
    }
    if (states_[j - s_] != 0 && reads_backslash(at(text_, j))) break;
  }
  for (std::size_t k = i; k < j && k - s_ < resolver_.size(); ++k)
    resolver_[k - s_] = static_cast<std::uint32_t>(j - s_ + 1);
  return j;
}

std::uint32_t BoundaryCounts::operator()(std::size_t x, std::size_t y, std::uint32_t limit) {
  if (y != kNoMatch && y < x) y = kNoMatch;  // the walk never meets Y: to the end
  if (text_.size() >= kNone || x < s_) return count_boundaries(text_, x, y, unit_, limit);
  const std::size_t stop = y == kNoMatch ? text_.size() : std::min(y + 1, text_.size());
  State st;
  std::uint64_t count = 0;
  auto rest = [&](std::size_t from, std::size_t to) {
    return count + count_before(to) - count_before(from);
  };
  for (std::size_t i = x; i < text_.size() && count <= limit;) {
    walk_to(i);
    if (visited(i)) {
      const State g = state_at(i);
      if (g == st) return static_cast<std::uint32_t>(std::min<std::uint64_t>(rest(i, stop), limit + 1));
      if (g.pending == st.pending) {
        // Only the backslash state differs, and nothing reads it before
        // the next byte that does: up to there the counts are the walk's.
        const std::size_t r = next_resolver(i);
        if (r > i) {
          if (r >= stop) return static_cast<std::uint32_t>(std::min<std::uint64_t>(rest(i, stop), limit + 1));
          count = rest(i, r);
          if (visited(r)) st.pending = state_at(r).pending;
          i = r;
          continue;
        }
      }
    }
    const unsigned char c = at(text_, i);
    if (c == 0) break;
    if (c == 1) {
      if (unit_ == kUnitParagraph && at(text_, i + 1) == 'p') st.pending = true;
      const std::size_t close = sequence_close(text_, i);
      if (y != kNoMatch && y >= i && y <= close) break;
      i = close + 1;
      continue;
    }
    if (count_byte(c, st, unit_)) ++count;
    if (i == y) break;
    ++i;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, limit + 1));
}

}  // namespace velt
