/*
 * Parses date ranges and numeric ranges with a Scanner over a string_view that reads bytes past
 * the end as 0. A date range is read from a position inside a larger query and must stop where a
 * query token may end; a leading "#" reverses the date text in a copy before the same reader runs.
 * The numeric parser reads the whole text as two parts, each an optional operator and number, and
 * maps the allowed combinations to low, high and flags.
 */
#include "query_ranges.h"

#include <algorithm>
#include <string>

namespace velt {
namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  Scanner(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}
  unsigned char peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0;
  }
  std::size_t pos() const { return pos_; }
  void set(std::size_t pos) { pos_ = pos; }
  bool take(unsigned char c) { return peek() == c && c != 0 ? (++pos_, true) : false; }
  void blanks() {
    while (blank(peek())) ++pos_;
  }
  // Decimal digits, at most LIMIT in value; nullopt when there are none or
  // the value passes the limit.
  std::optional<std::uint64_t> number(std::uint64_t limit) {
    if (!digit(peek())) return std::nullopt;
    std::uint64_t v = 0;
    bool over = false;
    while (digit(peek())) {
      v = v * 10 + (peek() - '0');
      // Clamping to LIMIT + 1 keeps v * 10 from overflowing while the rest of the digits are
      // consumed: with limit 99999, "123456" sets OVER at the sixth digit and gives nullopt.
      if (v > limit) over = true, v = limit + 1;
      ++pos_;
    }
    if (over) return std::nullopt;
    return v;
  }

 private:
  std::string_view text_;
  std::size_t pos_;
};

// One date: day, month and year separated by "/" or ".".
std::optional<std::uint16_t> read_date(Scanner& in) {
  std::uint64_t part[3];
  for (int i = 0; i < 3; ++i) {
    in.blanks();
    if (i > 0 && !in.take('/') && !in.take('.')) return std::nullopt;
    in.blanks();
    std::optional<std::uint64_t> n = in.number(99999);
    if (!n) return std::nullopt;
    part[i] = *n;
  }
  in.blanks();
  // Years above 1900 are full years: "5/3/1995" gives 5 + 3 * 32 + 95 * 512 = 48741, the same as
  // "5/3/95"; a year of 2000 or more exceeds 99 and fails.
  std::uint64_t year = part[2] > 1900 ? part[2] - 1900 : part[2];
  if (part[0] > 31 || part[1] > 12 || year > 99) return std::nullopt;
  return static_cast<std::uint16_t>(part[0] + part[1] * 32 + year * 512);
}

// True when nothing but zeros and blanks stand at IN up to a token's end.
bool lone_zero(Scanner& in) {
  Scanner probe = in;
  std::optional<std::uint64_t> n = probe.number(0);
  if (!n) return false;
  probe.blanks();
  if (probe.peek() == '/' || probe.peek() == '.') return false;
  in = probe;
  return true;
}

bool token_may_end(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return true;
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')') return true;
  // A position just after a blank also counts, because the date reader skips trailing blanks: in
  // "1/1/90 x" reading stops at "x" with a blank before it.
  return pos > 0 && blank(static_cast<unsigned char>(text[pos - 1]));
}

std::optional<DateRange> read_range(std::string_view text, std::size_t& pos) {
  Scanner in(text, pos);
  in.blanks();
  DateRange r;
  if (in.take('-')) {
    std::optional<std::uint16_t> last = read_date(in);
    if (!last) return std::nullopt;
    r.first = 0;
    r.last = *last;
  } else {
    std::optional<std::uint16_t> first = read_date(in);
    if (!first) return std::nullopt;
    r.first = r.last = *first;
    if (in.take('-')) {
      in.blanks();
      Scanner at_last = in;
      if (std::optional<std::uint16_t> last = read_date(at_last)) {
        r.last = *last;
        in = at_last;
      } else {
        // After "-", anything that is not a full date gives an open end, and a lone "0" is
        // consumed, so "1/1/90-" and "1/1/90-0" both give last 65535.
        lone_zero(in);
        r.last = kOpenEndDate;
      }
    }
  }
  // POS moves only on success; "5/1/90-1/1/90" fails because its last date is before its first.
  if (r.last < r.first || !token_may_end(text, in.pos())) return std::nullopt;
  pos = in.pos();
  return r;
}

}  // namespace

std::optional<DateRange> date_range_read(std::string_view text, std::size_t& pos) {
  Scanner in(text, pos);
  in.blanks();
  if (in.peek() != '#') {
    std::size_t at = in.pos();
    std::optional<DateRange> r = read_range(text, at);
    if (r) pos = at;
    return r;
  }
  // Written right to left: read a copy with the date text turned round.
  const std::size_t begin = in.pos() + 1;
  std::size_t end = begin;
  while (end < text.size() && text[end] != ' ' && text[end] != '\0') ++end;
  std::string turned(text);
  std::reverse(turned.begin() + static_cast<std::ptrdiff_t>(begin),
               turned.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t at = begin;
  std::optional<DateRange> r = read_range(turned, at);
  if (r) pos = at;
  return r;
}

std::optional<DateRange> date_range_parse(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && blank(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos < text.size() && (text[pos] == '#' || text[pos] == '@')) ++pos;
  std::optional<DateRange> r = date_range_read(text, pos);
  while (pos < text.size() && blank(static_cast<unsigned char>(text[pos]))) ++pos;
  if (!r || pos != text.size()) return std::nullopt;
  return r;
}

std::optional<NumericRange> numeric_range_parse(std::string_view text) {
  struct Part {
    unsigned char op = 0;
    std::optional<std::uint64_t> n;
  };
  Scanner in(text, 0);
  auto read_part = [&in] {
    Part p;
    in.blanks();
    if (in.peek() == '-' || in.peek() == '<' || in.peek() == '>') {
      p.op = in.peek();
      in.take(p.op);
    }
    in.blanks();
    if (digit(in.peek())) {
      p.n = in.number(0xFFFFFFFFu);
      // A number above 4294967295 marks the part with op 'x', so the range is rejected below.
      if (!p.n) p.op = 'x';  // too large: no range
    }
    in.blanks();
    return p;
  };
  const Part a = read_part();
  const Part b = read_part();
  if (in.pos() != text.size() || a.op == 'x' || b.op == 'x') return std::nullopt;

  const bool b_empty = b.op == 0 && !b.n;
  // A bare first number: "10" gives 10 to 10, "10-20" 10 to 20 and "10-" 10 to the top, all with
  // both ends in; "10<" gives 10 upward with only the high end in, "10>" 0 to 10 with only the low
  // end in.
  if (a.op == 0 && a.n) {
    const auto n = static_cast<std::uint32_t>(*a.n);
    if (b_empty) return NumericRange{n, n, 3};
    if (b.op == '-' && b.n) return NumericRange{n, static_cast<std::uint32_t>(*b.n), 3};
    if (b.op == '-' && !b.n) return NumericRange{n, 0xFFFFFFFFu, 3};
    if (b.op == '<' && !b.n) return NumericRange{n, 0xFFFFFFFFu, kRangeHighIn};
    if (b.op == '>' && !b.n) return NumericRange{0, n, kRangeLowIn};
    return std::nullopt;
  }
  if (a.n && b_empty) {
    const auto n = static_cast<std::uint32_t>(*a.n);
    // "-5" and "<5" give 0 to 5 with only the low end in; ">5" gives 5 upward with only the high
    // end in.
    if (a.op == '-' || a.op == '<') return NumericRange{0, n, kRangeLowIn};
    if (a.op == '>') return NumericRange{n, 0xFFFFFFFFu, kRangeHighIn};
  }
  return std::nullopt;
}

}  // namespace velt
