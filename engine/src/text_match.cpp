#include "text_match.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "chartable.h"

namespace velt {
namespace {

// Bytes a wildcard never takes.
bool run_stop(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c <= 2; }

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

// A pattern as the matcher walks it. A run of "*" and "!" is one gap: the
// runs it may take are those of its wildcards added up, and trying them
// shortest first gives the same first match as trying each wildcard's runs
// shortest first in turn, so "**...*" costs no more than "*".
struct PatternItem {
  enum Kind : unsigned char { kLiteral, kAnyOne, kGap } kind;
  unsigned char byte = 0;
  std::size_t most = 0;  // for a gap: the longest run, or kUnbounded
};

std::vector<PatternItem> compile(std::string_view pattern) {
  std::vector<PatternItem> items;
  items.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c == '*' || c == '!') {
      if (!items.empty() && items.back().kind == PatternItem::kGap) {
        PatternItem& gap = items.back();
        gap.most = (c == '*' || gap.most == kUnbounded) ? kUnbounded : gap.most + 1;
      } else {
        items.push_back({PatternItem::kGap, 0, c == '*' ? kUnbounded : 1});
      }
    } else if (c == '?') {
      items.push_back({PatternItem::kAnyOne, 0, 0});
    } else {
      items.push_back({PatternItem::kLiteral, c, 0});
    }
  }
  return items;
}

}  // namespace

// Matches a compiled pattern at positions of one text. Gaps are tried with
// an explicit stack of choices, shortest run first, going back to the
// latest gap that still has a longer run to offer. A gap that failed from a
// text position fails from there whatever came before it, so such states
// are remembered (for the life of the matcher, across start positions) and
// never tried twice.
class PatternMatcher {
 public:
  PatternMatcher(std::string_view text, std::string_view pattern, unsigned flags)
      : text_(text), items_(compile(pattern)), flags_(flags) {}

  // True when the pattern matches at START; END gets the position after.
  bool match(std::size_t start, std::size_t& end) {
    choices_.clear();
    std::size_t pi = 0, ti = start;
    for (;;) {
      bool fits = literals(pi, ti);
      if (fits && pi == items_.size()) {
        if ((flags_ & kMatchWholeWord) == 0 || !is_word_char(at(ti))) {
          end = ti;
          return true;
        }
        fits = false;
      }
      if (fits) choices_.push_back({pi, ti, items_[pi].most, 0});
      if (!next_choice(fits, pi, ti)) return false;
    }
  }

 private:
  struct Choice {
    std::size_t pi, ti;  // the gap and where its run starts
    std::size_t most;    // the longest run it may take
    std::size_t tried;   // the length of the run under way
  };

  unsigned char at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }

  bool same(unsigned char p, unsigned char t) const {
    return p == t || ((flags_ & (kMatchFold | kMatchFoldAlso)) != 0 && char_fold(p) == char_fold(t));
  }

  // Walks literals and "?" from PI at TI up to the next gap or the end of
  // the pattern; false at a byte that does not fit.
  bool literals(std::size_t& pi, std::size_t& ti) const {
    for (; pi < items_.size(); ++pi) {
      const PatternItem& item = items_[pi];
      if (item.kind == PatternItem::kGap) return true;
      const unsigned char t = at(ti);
      if (item.kind == PatternItem::kAnyOne ? run_stop(t) : (t == 0 || !same(item.byte, t)))
        return false;
      ++ti;
    }
    return true;
  }

  // The next place to go on from: the latest gap's current run when it was
  // just opened (FRESH), else its next longer run; gaps with nothing left
  // are closed. False when no gap has anything left.
  bool next_choice(bool fresh, std::size_t& pi, std::size_t& ti) {
    while (!choices_.empty()) {
      Choice& c = choices_.back();
      bool open = true;
      if (!fresh) {
        ++c.tried;
        open = c.tried <= c.most && !run_stop(at(c.ti + c.tried - 1));
      }
      if (open && failed_.count(key(c.pi, c.ti + c.tried)) == 0) {
        pi = c.pi + 1;
        ti = c.ti + c.tried;
        return true;
      }
      close(c);
      choices_.pop_back();
      fresh = false;
    }
    return false;
  }

  // Remembers a gap that failed. An unbounded gap that failed from a
  // position fails from every later position of the same run as well; a
  // bounded one may still reach further from a later start.
  void close(const Choice& c) {
    const std::size_t marks = c.most == kUnbounded ? c.tried : std::min<std::size_t>(c.tried, 1);
    for (std::size_t k = 0; k < marks; ++k) failed_.insert(key(c.pi, c.ti + k));
  }

  static std::uint64_t key(std::size_t pi, std::size_t ti) {
    return (static_cast<std::uint64_t>(pi) << 32) ^ ti;
  }

  std::string_view text_;
  std::vector<PatternItem> items_;
  unsigned flags_;
  std::vector<Choice> choices_;
  std::unordered_set<std::uint64_t> failed_;
};

namespace {

class TextWalker {
 public:
  explicit TextWalker(std::string_view text) : text_(text) {}
  unsigned char at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }
  // Position after the byte 2 that closes the control sequence opened at
  // POS, or the end of the text.
  std::size_t after_sequence(std::size_t pos) const {
    std::size_t i = pos + 1;
    while (at(i) != 0 && at(i) != 2) ++i;
    return at(i) == 2 ? i + 1 : i;
  }
  // Position after a backslash control word: letters, one minus sign,
  // digits, one space.
  std::size_t after_control_word(std::size_t pos) const {
    std::size_t i = pos + 1;
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (letter(at(i))) ++i;
    if (at(i) == '-') ++i;
    while (at(i) >= '0' && at(i) <= '9') ++i;
    if (at(i) == ' ') ++i;
    return i;
  }

 private:
  std::string_view text_;
};

bool ends_visible_word(unsigned char c) {
  return c == 0 || c == 1 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Where a search stands: its position and whether a word may start there.
// The rest of a search depends on nothing else.
struct ScanState {
  std::size_t pos;
  bool boundary;
};

// Called at every state a search passes through; returning true stops the
// search there (its answer is then the caller's to give).
template <typename Visit>
std::size_t scan(std::string_view text, std::size_t from, PatternMatcher& m, unsigned flags,
                 std::size_t& length, Visit&& visit) {
  length = 0;
  TextWalker w(text);
  const bool whole = (flags & kMatchWholeWord) != 0;
  bool boundary = from == 0 || !is_word_char(w.at(from - 1));
  for (std::size_t pos = from; w.at(pos) != 0;) {
    if (visit(ScanState{pos, boundary})) return pos;
    const unsigned char c = w.at(pos);
    if (c == 1) {
      const std::size_t next = w.after_sequence(pos);
      const unsigned char mark = w.at(pos + 1);
      if ((flags & kMatchKeywordMarks) != 0 && (mark == '=' || mark == 'I')) {
        // The mark's text must be matched exactly up to its closing byte 2;
        // the hit is the visible word after it.
        std::size_t end = 0;
        if (m.match(pos + 2, end) && w.at(end) == 2) {
          std::size_t word = end + 1;
          while (w.at(word) == 1) word = w.after_sequence(word);
          std::size_t stop = word;
          while (!ends_visible_word(w.at(stop))) ++stop;
          length = stop - word;
          return word;
        }
      }
      pos = next;
      boundary = true;
    } else if (c < 32 || c == '{' || c == '}') {
      ++pos;
      boundary = true;
    } else if (c == '\\') {
      pos = w.after_control_word(pos);
      boundary = true;
    } else if (is_word_char(c)) {
      if (!whole || boundary) {
        std::size_t end = 0;
        if (m.match(pos, end)) {
          length = end - pos;
          return pos;
        }
      }
      boundary = false;
      ++pos;
    } else {
      ++pos;
      boundary = true;
    }
  }
  return kNoMatch;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

std::size_t text_match_word(std::string_view text, std::size_t pos, std::string_view pattern,
                            unsigned flags) {
  if (pos > text.size()) return kNoMatch;
  PatternMatcher m(text, pattern, flags);
  std::size_t end = 0;
  return m.match(pos, end) ? end - pos : kNoMatch;
}

std::size_t text_find_word(std::string_view text, std::size_t from, std::string_view pattern,
                           unsigned flags, std::size_t& length) {
  PatternMatcher m(text, pattern, flags);
  return scan(text, from, m, flags, length, [](ScanState) { return false; });
}

WordFinder::WordFinder(std::string_view text, std::string_view pattern, unsigned flags, bool remember)
    : text_(text),
      flags_(flags),
      remember_(remember),
      matcher_(std::make_unique<PatternMatcher>(text, pattern, flags)) {}

WordFinder::~WordFinder() = default;

std::size_t WordFinder::find(std::size_t from, std::size_t& length) {
  // Answers are kept in 32 bits; a text too long for that is searched
  // without them.
  if (!remember_ || text_.size() >= kNone - 1)
    return scan(text_, from, *matcher_, flags_, length, [](ScanState) { return false; });
  if (answers_.empty()) {
    answers_.assign(2 * (text_.size() + 1), 0);
    lengths_.assign(2 * (text_.size() + 1), 0);
  }
  passed_.clear();
  std::size_t known = 0;
  auto visit = [&](ScanState s) {
    const std::size_t slot = 2 * s.pos + (s.boundary ? 1 : 0);
    if (answers_[slot] != 0) {
      known = slot + 1;
      return true;
    }
    passed_.push_back(static_cast<std::uint32_t>(slot));
    return false;
  };
  std::size_t found = scan(text_, from, *matcher_, flags_, length, visit);
  if (known != 0) {
    const std::uint32_t answer = answers_[known - 1];
    found = answer == kNone ? kNoMatch : answer - 1;
    length = lengths_[known - 1];
  }
  const std::uint32_t answer = found == kNoMatch ? kNone : static_cast<std::uint32_t>(found + 1);
  for (std::uint32_t slot : passed_) {
    answers_[slot] = answer;
    lengths_[slot] = static_cast<std::uint32_t>(length);
  }
  return found;
}

}  // namespace velt
