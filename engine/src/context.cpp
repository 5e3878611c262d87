#include "context.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chartable.h"
#include "mark_units.h"
#include "query_node.h"
#include "result_list.h"
#include "text_match.h"

namespace velt {
namespace {

constexpr std::uint16_t kBlockBytes = 513;
constexpr unsigned kFindFlags = kMatchFold | kMatchWholeWord | kMatchKeywordMarks;
constexpr unsigned char kNbsp = 0xA0;  // a space inside a quoted term

// ------------------------------------------------------------ positions

// The page block holding POSITION while the object lives, locked; null
// when none is allocated and CREATE is false.
class Block {
 public:
  Block(Context* c, std::size_t position, bool create) {
    Handle& h = c->pages[position / kContextPagePositions];
    if (h == 0 && create) {
      h = handle_alloc_zeroed(kBlockBytes, 1);
      if (h != 0) handle_release_ptr(h);
    }
    handle_ = h;
    if (handle_ != 0) bits_ = static_cast<unsigned char*>(handle_get_ptr(handle_));
  }
  ~Block() {
    if (bits_ != nullptr) handle_release_ptr(handle_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  unsigned char* bits() const { return bits_; }

 private:
  Handle handle_ = 0;
  unsigned char* bits_ = nullptr;
};

std::size_t byte_of(std::size_t i) { return (i / 8) % 512; }
unsigned char bit_of(std::size_t i) { return static_cast<unsigned char>(1u << (i % 8)); }

// First position from POS below LIMIT, all in the page of POS, whose bit is
// WANTED; LIMIT when none.
std::size_t scan_page(const Context* c, std::size_t pos, std::size_t limit, bool wanted) {
  Block block(const_cast<Context*>(c), pos, false);
  const unsigned char* bits = block.bits();
  if (bits == nullptr) return wanted ? limit : pos;
  for (; pos < limit; ++pos)
    if (((bits[byte_of(pos)] & bit_of(pos)) != 0) == wanted) return pos;
  return limit;
}

// --------------------------------------------------------------- terms

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

unsigned char at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// The keyword mark of KEYWORD at or after POS: the hit is the text after
// it, past spaces, running over one non-word byte per 0xA0 of the keyword.
std::size_t find_keyword(std::string_view text, std::size_t pos, std::string_view keyword,
                         std::size_t& length) {
  const std::string mark = std::string("\x01=") + std::string(keyword) + "\x02";
  const std::size_t found = text.find(mark, pos);
  if (found == std::string_view::npos) return kNoMatch;
  std::size_t start = found + mark.size();
  while (is_space(at(text, start))) ++start;
  std::size_t allowance = static_cast<std::size_t>(std::count(
      keyword.begin(), keyword.end(), static_cast<char>(kNbsp)));
  std::size_t end = start;
  for (unsigned char c; (c = at(text, end)) != 0; ++end) {
    if (is_space(c) && allowance == 0) break;
    if (!is_word_char(c) && allowance > 0) --allowance;
  }
  length = end - start;
  return start;
}

// A word with spaces kept as 0xA0 may agree with more text than the
// matcher took: letters without case, 0xA0 against a space.
std::size_t extend_spaced(std::string_view text, std::size_t pos, std::string_view word,
                          std::size_t length) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const unsigned char w = static_cast<unsigned char>(word[i]);
    const unsigned char t = at(text, pos + i);
    const bool agree = (w == kNbsp && t == ' ') || (t != 0 && char_fold(w) == char_fold(t));
    if (!agree) return length;
  }
  return std::max(length, word.size());
}

// ------------------------------------------------------------ proximity

std::size_t skip_sequence(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != '\x02' && text[pos] != '\0') ++pos;
  return pos;
}

// A text being marked: its bytes and its context.
struct Target {
  std::string_view text;
  Context* context = nullptr;
  bool marked = false;
};

// Marks one occurrence; an empty one marks the next line feed after it.
void mark_occurrence(Target& t, std::size_t pos, std::size_t length) {
  if (length == 0) {
    for (std::size_t i = pos; i < t.text.size() && t.text[i] != '\0'; ++i) {
      if (t.text[i] == '\x01') i = skip_sequence(t.text, i);
      else if (t.text[i] == '\n') {
        pos = i;
        length = 1;
        break;
      }
    }
    if (length == 0) return;
  }
  if (context_mark(t.context, pos, length)) t.marked = true;
}

std::uint32_t allowed_boundaries(std::uint32_t spec) {
  const std::uint32_t d = proximity_distance(spec);
  const bool word = proximity_unit(spec) == kUnitWord;
  return (word ? d > 1 : d > 0) ? d - 1 : d;
}

// find_term for one term in one text, asked many times: a keyword term's
// marks are found once, a word's searches share what they have read.
class TermFinder {
 public:
  TermFinder(std::string_view text, const QueryNode& term, bool remember = true) : text_(text) {
    word_ = node_text(term);
    if (word_.empty()) return;
    const bool keyword_word = term.type == kNodeWord && word_[0] == '=';
    if (term.type == kNodeQuoted || keyword_word) {
      keyword_ = keyword_word ? word_.substr(1) : word_;
      const std::string mark = std::string("\x01=") + keyword_ + "\x02";
      for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1))
        marks_.push_back(at);
      kind_ = kKeyword;
    } else if (term.type == kNodeWord || term.type == kNodeWildcard) {
      words_ = std::make_unique<WordFinder>(text, word_, kFindFlags, remember);
      spaced_ = term.type == kNodeWord && word_.find(static_cast<char>(kNbsp)) != std::string::npos;
      kind_ = kPattern;
    }
  }

  std::size_t find(std::size_t pos, std::size_t& length) {
    length = 0;
    if (kind_ == kKeyword) {
      const auto it = std::lower_bound(marks_.begin(), marks_.end(), pos);
      if (it == marks_.end()) return kNoMatch;
      return find_keyword(text_, *it, keyword_, length);
    }
    if (kind_ != kPattern) return kNoMatch;
    const std::size_t found = words_->find(pos, length);
    if (found != kNoMatch && spaced_) length = extend_spaced(text_, found, word_, length);
    return found;
  }

 private:
  enum Kind { kNothing, kKeyword, kPattern };
  std::string_view text_;
  std::string word_, keyword_;
  Kind kind_ = kNothing;
  std::vector<std::size_t> marks_;  // positions of the keyword's marks
  std::unique_ptr<WordFinder> words_;
  bool spaced_ = false;
};

// Marks the occurrences of A that have a B within the allowed boundaries,
// together with that B, here or at the start of the following page N.
// Every occurrence of A looks for the first B from the start of its unit;
// the units, searches and counts are remembered across occurrences, so
// that the whole costs about as much as reading the text once.
void mark_pairs(Target& here, Target* next, std::size_t s, std::size_t end, const QueryNode& a,
                const QueryNode& b, std::uint32_t spec) {
  const std::uint32_t unit = proximity_unit(spec);
  const std::uint32_t e = allowed_boundaries(spec);
  TermFinder find_a(here.text, a, false);  // each search starts past the last A
  TermFinder find_b(here.text, b);
  UnitStarts unit_of(here.text, s, end, unit);
  BoundaryCounts boundaries(here.text, s, unit);
  // The first B of the following page and the boundaries before it.
  bool next_known = false;
  std::size_t nb = kNoMatch, nb_len = 0;
  std::uint32_t before_nb = 0;
  for (std::size_t p = s;;) {
    std::size_t a_len = 0, b_len = 0;
    const std::size_t pa = find_a.find(p, a_len);
    if (pa == kNoMatch || pa >= end) return;
    const std::size_t pb = find_b.find(unit_of(pa), b_len);
    if (pb != kNoMatch && boundaries(std::min(pa, pb), std::max(pa, pb), e) <= e) {
      mark_occurrence(here, pa, a_len);
      mark_occurrence(here, pb, b_len);
    }
    if (next != nullptr) {
      const std::uint32_t to_end = boundaries(pa, kNoMatch, e);
      if (to_end <= e) {
        if (!next_known) {
          next_known = true;
          nb = find_term(next->text, 0, b, nb_len);
          if (nb != kNoMatch) before_nb = count_boundaries(next->text, 0, nb, unit, e);
        }
        if (nb == kNoMatch) return;
        if (to_end + before_nb <= e) {
          mark_occurrence(here, pa, a_len);
          mark_occurrence(*next, nb, nb_len);
        }
      }
    } else if (pb == kNoMatch) {
      return;
    }
    std::size_t q = pa;
    while (is_word_char(at(here.text, q))) ++q;
    p = std::max(q, pa + 1);
  }
}

bool term_applies(const QueryNode& t, const ContentsList& contents, unsigned field) {
  return t.field != 0 ? t.field == field : contents_has_field(contents, field);
}

// What a term or a pair marks depends only on its kinds, fields, words and
// proximity: a query that repeats one marks it once. The contents list is
// read once into an array, each term numbered by the first term like it
// and each pair by the first pair like it, so that every field segment
// walks the array and looks up nothing.
class MarkPlan {
 public:
  explicit MarkPlan(const ContentsList& contents) {
    std::unordered_map<std::string, std::uint32_t> numbers;
    auto number = [&](std::string key) {
      const auto n = static_cast<std::uint32_t>(numbers.size());
      return numbers.emplace(std::move(key), n).first->second;
    };
    for (const QueryNode* t = contents.terms; t != nullptr; t = t->next) nodes_.push_back(t);
    std::vector<std::string> keys(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) keys[i] = term_key(*nodes_[i]);
    single_.resize(nodes_.size());
    pair_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      single_[i] = number('S' + keys[i]);
      if (i + 2 < nodes_.size() && nodes_[i + 1]->type == kNodeProximity)
        pair_[i] = number('P' + keys[i] + std::to_string(nodes_[i + 1]->value) + ':' + keys[i + 2]);
    }
    count_ = numbers.size();
  }

  std::size_t size() const { return nodes_.size(); }
  const QueryNode& node(std::size_t i) const { return *nodes_[i]; }
  std::uint32_t single(std::size_t i) const { return single_[i]; }
  std::uint32_t pair(std::size_t i) const { return pair_[i]; }
  std::size_t count() const { return count_; }

 private:
  // Type, field and word, the word's length first so that keys joined
  // one after the other still read one way only.
  static std::string term_key(const QueryNode& t) {
    const std::string word = node_text(t);
    return std::to_string(t.type) + ':' + std::to_string(t.field) + ':' + std::to_string(word.size()) +
           ':' + word;
  }

  std::vector<const QueryNode*> nodes_;
  std::vector<std::uint32_t> single_, pair_;
  std::size_t count_ = 0;
};

void mark_single(Target& here, std::size_t s, std::size_t end, const QueryNode& t) {
  TermFinder finder(here.text, t, false);  // each search starts past the last hit
  for (std::size_t p = s;;) {
    std::size_t length = 0;
    const std::size_t found = finder.find(p, length);
    if (found == kNoMatch || found >= end) break;
    mark_occurrence(here, found, length);
    p = std::max(found + length, found + 1);
    if (p >= end) break;
  }
}

// Marks the terms of CONTENTS (as PLAN holds them) in [S, END) of HERE,
// field FIELD. A segment that runs to the end of PAGE (when given) looks
// into the page after it for proximity pairs.
void mark_segment(Target& here, Page* page, std::size_t s, std::size_t end, unsigned field,
                  const ContentsList& contents, const MarkPlan& plan) {
  std::vector<char> done(plan.count(), 0);
  const std::size_t n = plan.size();
  for (std::size_t i = 0; i < n;) {
    const QueryNode& t = plan.node(i);
    if (t.type == kNodeProximity || !term_applies(t, contents, field)) {
      ++i;
      continue;
    }
    if (i + 1 == n || plan.node(i + 1).type != kNodeProximity) {
      if (done[plan.single(i)]++ == 0) mark_single(here, s, end, t);
      ++i;
      continue;
    }
    if (i + 2 == n) break;  // an operator with nothing after it
    const QueryNode& x = plan.node(i + 1);
    const QueryNode& u = plan.node(i + 2);
    i += 3;
    if (done[plan.pair(i - 3)]++ != 0) continue;
    Target following;
    Target* next = nullptr;
    if (page != nullptr && end >= here.text.size() && page->next.location != kNoPage) {
      Page* p = page_load(page->next);
      if (p == nullptr || !p->text) continue;  // no pairs across an unreadable page
      if (p->context == nullptr) p->context = context_new(p->length);
      following = {std::string_view(p->text.get(), p->length), p->context, false};
      next = &following;
    }
    const std::uint32_t order = proximity_direction(x.value);
    if (order == kEitherOrder || order == kFirstBefore) mark_pairs(here, next, s, end, t, u, x.value);
    if (order == kEitherOrder || order == kSecondBefore) mark_pairs(here, next, s, end, u, t, x.value);
  }
}

// Field number after "\x01F" at POS; the position after its closing byte.
unsigned field_change(std::string_view text, std::size_t pos, std::size_t& after) {
  unsigned field = 0;
  std::size_t i = pos + 2;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    field = std::min(field * 10 + static_cast<unsigned>(text[i] - '0'), 1000u);
  after = std::min(skip_sequence(text, i) + 1, text.size());
  return field;
}

void mark_fields(Target& target, Page* page, const ContentsList& contents) {
  const MarkPlan plan(contents);
  ContentsList working = contents;  // only the mask is changed
  for (const QueryNode* t = contents.terms; t != nullptr; t = t->next)
    if (t->field != 0) contents_set_field(working, t->field);
  unsigned field = 0;
  for (std::size_t s = 0;;) {
    std::size_t change = target.text.find("\x01" "F", s);
    const bool last = change == std::string_view::npos;
    if (last) change = target.text.size();
    if (contents_has_field(working, field)) {
      if (page != nullptr && page->context == nullptr) target.context = page->context = context_new(page->length);
      mark_segment(target, page, s, change, field, contents, plan);
    }
    if (last) return;
    field = field_change(target.text, change, s);
  }
}

}  // namespace

// ----------------------------------------------------------- contexts

Context* context_new(std::size_t n) {
  auto* c = new Context;
  c->length = static_cast<std::uint16_t>(std::min<std::size_t>(n, kContextMaxLength));
  c->page_count = static_cast<std::uint16_t>(c->length / kContextPagePositions + 1);
  return c;
}

void context_free(Context* c) {
  if (c == nullptr) return;
  for (Handle h : c->pages)
    if (h != 0) handle_free(h);
  delete c;
}

bool context_mark(Context* c, std::size_t start, std::size_t count) {
  if (c == nullptr || start >= c->length) return false;
  const std::size_t end = std::min<std::size_t>(c->length, start + std::min(count, std::size_t{c->length}));
  bool any = false;
  for (std::size_t i = start; i < end;) {
    const std::size_t page_end = std::min(end, (i / kContextPagePositions + 1) * kContextPagePositions);
    Block block(c, i, true);
    if (unsigned char* bits = block.bits()) {
      for (; i < page_end; ++i) bits[byte_of(i)] |= bit_of(i);
      any = true;
    }
    i = page_end;
  }
  return any;
}

bool context_marked(const Context* c, std::size_t position) {
  if (c == nullptr || position >= c->length) return false;
  return scan_page(c, position, position + 1, true) == position;
}

bool context_next_highlight(const Context* c, std::uint16_t from, std::uint16_t& start,
                            std::uint16_t& end) {
  start = end = 0xFFFF;
  if (c == nullptr || from >= c->length) return false;
  const std::size_t length = c->length;
  auto page_limit = [&](std::size_t i) {
    return std::min(length, (i / kContextPagePositions + 1) * kContextPagePositions);
  };
  std::size_t i = from;
  while (i < length) {
    const std::size_t limit = page_limit(i);
    i = scan_page(c, i, limit, true);
    if (i < limit) break;
  }
  if (i >= length) return false;
  start = static_cast<std::uint16_t>(i);
  // A run ends at the first unmarked position; a page without a block ends
  // it at the page's first position.
  for (++i; i < length;) {
    const std::size_t limit = page_limit(i);
    const std::size_t stop = scan_page(c, i, limit, false);
    if (stop < limit) {
      i = stop;
      break;
    }
    i = limit;
  }
  end = static_cast<std::uint16_t>(std::min(i, length));
  return true;
}

Context* context_extract(const Context* c, std::uint16_t from, std::size_t count) {
  Context* out = context_new(count);
  const std::size_t limit = std::size_t{from} + count;
  std::uint16_t start = 0, end = 0;
  for (std::size_t p = from; p < 0xFFFF && context_next_highlight(c, static_cast<std::uint16_t>(p), start, end) &&
                             start < limit;
       p = end) {
    context_mark(out, start - std::size_t{from}, std::min<std::size_t>(end, limit) - start);
  }
  return out;
}

// -------------------------------------------------------------- terms

std::size_t find_term(std::string_view text, std::size_t pos, const QueryNode& term,
                      std::size_t& length) {
  length = 0;
  const std::string word = node_text(term);
  if (word.empty()) return kNoMatch;
  const bool keyword_word = term.type == kNodeWord && word[0] == '=';
  if (term.type == kNodeQuoted || keyword_word)
    return find_keyword(text, pos, keyword_word ? std::string_view(word).substr(1) : word, length);
  if (term.type != kNodeWord && term.type != kNodeWildcard) return kNoMatch;
  const std::size_t found = text_find_word(text, pos, word, kFindFlags, length);
  if (found != kNoMatch && term.type == kNodeWord &&
      word.find(static_cast<char>(kNbsp)) != std::string::npos)
    length = extend_spaced(text, found, word, length);
  return found;
}

// -------------------------------------------------------------- marking

void mark_page_hits(Page& page, const ContentsList& contents) {
  if (!page.text) return;
  Target target{std::string_view(page.text.get(), page.length), page.context, false};
  mark_fields(target, &page, contents);
  page.flags |= kPageMarked;
}

Context* mark_string(std::string_view text, std::uint8_t field, std::int32_t list) {
  const ContentsList* contents = resultlist_contents(list);
  if (contents == nullptr) return nullptr;
  Target target{text, context_new(text.size()), false};
  mark_segment(target, nullptr, 0, text.size(), field, *contents, MarkPlan(*contents));
  if (target.marked) return target.context;
  context_free(target.context);
  return nullptr;
}

}  // namespace velt
