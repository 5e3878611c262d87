/*
 * Tokenizes a query string byte by byte into QueryNode values, then checks it or builds a node
 * list from them. query_next_token is the single tokenizer: it clears the node and dispatches on
 * the first non-space byte to the date, saved-search, proximity, keyword or term readers,
 * recording any failure in the shared error code. query_check runs it over a cleaned query with a
 * state machine of pending operators, group depth and the last two token types. query_parse runs
 * it to link nodes and resolve each term. Set the expander and the saved-search count beforehand,
 * or wildcard words match nothing and braces fail.
 */
#include "query_parser.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "chartable.h"
#include "definition.h"
#include "query_ranges.h"
#include "report.h"
#include "word_find.h"

namespace velt {
namespace {

constexpr int kErrorParse = 9;
// Bytes 174 and 175 bracket a literal term, inside which spaces and break characters lose their
// meaning; byte 160 stands for each space kept inside a literal or quoted term.
constexpr unsigned char kLiteralOpen = 174;
constexpr unsigned char kLiteralClose = 175;
constexpr unsigned char kQuotedSpace = 160;
constexpr std::uint16_t kMaxSavedSearches = 10;

// Shared by every call and cleared at the start of each query_next_token, so query_error reports
// only the latest token's outcome.
std::uint16_t g_error = kQueryOk;
WildcardExpander g_expand = nullptr;
std::uint16_t g_saved_searches = 0;

bool fail(std::uint16_t code) {
  g_error = code;
  return false;
}

// Bytes past the end read as 0, the same value as an embedded NUL, so every scanning loop stops on
// either.
unsigned char at(std::string_view q, std::size_t i) {
  return i < q.size() ? static_cast<unsigned char>(q[i]) : 0;
}

bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool blank(unsigned char c) { return c == ' ' || c == '\t'; }

std::size_t skip_spaces(std::string_view q, std::size_t pos) {
  while (at(q, pos) != 0 && space(at(q, pos))) ++pos;
  return pos;
}

// Releases what the node owns and clears it, keeping its place in a list.
void reset_node(QueryNode& node) {
  QueryNode* next = node.next;
  if (node.text != 0) handle_free(node.text);
  // The value is a handle only for wildcard and "&" nodes; for other types it is an identifier or
  // number and must not be freed.
  if ((node.type == kNodeWildcard || node.type == kNodeAmpersand) && node.value != 0)
    handle_free(node.value);
  node = QueryNode{};
  node.next = next;
}

// An operator keyword at POS: its type and length, or type 0. Latin
// keywords match after folding; the others are the Hebrew words in code
// page 1255. A keyword must be followed by the end, a space or a
// parenthesis.
std::pair<std::int32_t, std::size_t> keyword_at(std::string_view q, std::size_t pos) {
  struct Keyword {
    const char* bytes;
    std::int32_t type;
  };
  static const Keyword kKeywords[] = {
      {"and", kNodeAnd}, {"or", kNodeOr}, {"not", kNodeNot},
      {"\xE5\xE2\xED", kNodeAnd}, {"\xE0\xE5", kNodeOr}, {"\xE5\xEC\xE0", kNodeNot},
  };
  // A keyword must match byte for byte after folding and be followed by a delimiter, so "orange"
  // matches "or" for two bytes but is read as a word because "a" follows.
  for (const Keyword& k : kKeywords) {
    const std::size_t n = std::strlen(k.bytes);
    bool same = true;
    for (std::size_t i = 0; same && i < n; ++i)
      same = char_fold(at(q, pos + i)) == static_cast<unsigned char>(k.bytes[i]);
    if (!same) continue;
    const unsigned char after = at(q, pos + n);
    if (after == 0 || space(after) || after == '(' || after == ')') return {k.type, n};
  }
  return {kNodeEnd, 0};
}

// The field whose search name equals NAME without regard to case.
std::optional<std::uint8_t> field_by_search_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (int f = 0; f < kFieldCount; ++f) {
    const char* s = field_search_name(f);
    if (s == nullptr || std::strlen(s) != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = char_fold(static_cast<unsigned char>(s[i])) ==
             char_fold(static_cast<unsigned char>(name[i]));
    if (same) return static_cast<std::uint8_t>(f);
  }
  return std::nullopt;
}

// The c != 0 test is needed because strchr finds the string's own terminator when asked for 0.
bool keeps_in_word(unsigned char c) { return std::strchr("*?!()[]", c) != nullptr && c != 0; }

// A query word as the word list holds it: trailing characters that are
// neither word characters nor wildcards and brackets go, and so does
// everything before the first word character, "~", byte 127, wildcard or
// bracket.
std::string trim_word(std::string word) {
  while (!word.empty()) {
    const auto c = static_cast<unsigned char>(word.back());
    if (is_word_char(c) || keeps_in_word(c)) break;
    word.pop_back();
  }
  // Trailing bytes are stripped first, so a word made only of such bytes ends up empty.
  std::size_t first = 0;
  while (first < word.size()) {
    const auto c = static_cast<unsigned char>(word[first]);
    if (is_word_char(c) || c == '~' || c == 127 || keeps_in_word(c)) break;
    ++first;
  }
  return word.substr(first);
}

// Reads a term from POS; NODE's type says how it began (8, 7 or 12).
bool read_term(std::string_view q, std::size_t& pos, QueryNode& node, bool literal) {
  // QUOTED stays fixed while node.type may become wildcard when "*", "?" or "!" appears;
  // START_TYPE restores the opening type after a field prefix.
  const bool quoted = node.type == kNodeQuoted;
  std::int32_t start_type = node.type;
  bool ampersand = node.type == kNodeAmpersand;
  std::uint16_t error = kQueryOk;
  std::string term;
  std::size_t i = pos;
  for (;;) {
    const unsigned char c = at(q, i);
    // Byte 174 starts the next literal term, so it ends this one unconsumed; byte 175 is kept and
    // consumed here, then trimmed off below.
    if (c == 0 || c == kLiteralOpen) break;
    if (c == kLiteralClose) {
      term += static_cast<char>(c);
      ++i;
      break;
    }
    if (c == ' ') {
      // Spaces stay inside literal terms and quoted terms (but not in a
      // quoted term's first two bytes or after its closing quote).
      if (literal || (quoted && term.size() > 1 && term.back() != '"')) {
        term += static_cast<char>(kQuotedSpace);
        ++i;
        continue;
      }
      break;
    }
    if (!literal) {
      if (c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '^') break;
      if (c == '!' || c == '*' || c == '?') {
        // The error is remembered but reading goes on, so POS still ends after the whole term.
        if (ampersand || quoted) {
          if (error == kQueryOk) error = kErrWildcardInTerm;
        } else {
          node.type = kNodeWildcard;
        }
      } else if (c == ':') {
        // "NAME:" counts as a field prefix only when the bytes read so far are a field's search
        // name; the prefix is dropped from the term, and the field and opening type are set.
        // Otherwise ":" stays in the term.
        if (std::optional<std::uint8_t> f = field_by_search_name(term)) {
          node.field = *f;
          node.type = start_type;
          term.clear();
          ++i;
          // After a field prefix, "&" makes the rest an "&" word as at a token's start; START_TYPE
          // is updated so a later prefix keeps it.
          if (!quoted && at(q, i) == '&') {
            node.type = start_type = kNodeAmpersand;
            ampersand = true;
            ++i;
          }
          continue;
        }
      }
    }
    term += static_cast<char>(c);
    ++i;
  }
  pos = i;
  if (error != kQueryOk) return fail(error);
  // An "&" with nothing after it gets its own code; an empty quoted or literal term, or a bare
  // field prefix, gets the general one.
  if (term.empty()) return fail(ampersand ? kErrAmpersandAlone : kErrEmptyTerm);
  // In a numeric field the whole term must parse as a numeric range; it then takes the numeric
  // type and is not trimmed as a word below.
  if ((field_rules(node.field) & kRuleNumField) != 0) {
    if (!numeric_range_parse(term)) return fail(kErrBadNumericRange);
    node.type = kNodeNumeric;
  }
  std::string text = fold_bytes(term);
  const auto last = static_cast<unsigned char>(text.back());
  // A quoted term loses only its closing quote and a literal term only its closing byte; plain
  // words outside literal fields are trimmed.
  if ((quoted && last == '"') || (literal && last == kLiteralClose)) {
    text.pop_back();
  } else if (!quoted && !literal && node.type != kNodeNumeric &&
             (field_rules(node.field) & kRuleLiteral) == 0) {
    text = trim_word(std::move(text));
  }
  node_set_text(node, text);
  return true;
}

// "{n}" or "{n: anything}": saved search n.
bool read_saved(std::string_view q, std::size_t& pos, QueryNode& node) {
  // Starts after "{"; the number is capped at 100000 while read, so long digit runs cannot
  // overflow.
  std::size_t i = pos + 1;
  while (blank(at(q, i))) ++i;
  std::uint32_t n = 0;
  const std::size_t digits = i;
  while (at(q, i) >= '0' && at(q, i) <= '9') {
    n = std::min<std::uint32_t>(n * 10 + (at(q, i) - '0'), 100000);
    ++i;
  }
  const bool have_number = i > digits;
  while (blank(at(q, i))) ++i;
  // After ":" everything up to the closing brace is skipped, so "{3: old query}" reads as saved
  // search 3.
  if (at(q, i) == ':')
    while (at(q, i) != 0 && at(q, i) != '}') ++i;
  pos = i;
  // POS stays at the failing byte; n must be at least 1 and no more than the count set by
  // query_set_saved_search_count, which is 0 until set, so every braced number fails then.
  if (!have_number || at(q, i) != '}' || n == 0) return fail(kErrBadSavedNumber);
  if (n > g_saved_searches) return fail(kErrNoSuchSaved);
  node.type = kNodeSaved;
  node.value = n;
  pos = i + 1;
  return true;
}

// "^", or "/" with a direction, a unit and a distance.
bool read_proximity(std::string_view q, std::size_t& pos, QueryNode& node) {
  // Field 0 allows proximity only in full-text mode; any other field needs the proximity flag in
  // its rules.
  const bool allowed = (node.field == 0 && full_text()) ||
                       (field_rules(node.field) & kRuleProximity) != 0;
  if (!allowed) return fail(kErrProximityNotAllowed);
  node.type = kNodeProximity;
  if (at(q, pos) == '^') {
    // A caret means word distance 0 with the first word before the second: proximity_spec(1, 4, 1)
    // gives 1 + 4 * 2048 + 1 * 16384 = 24577.
    node.value = proximity_spec(1, kUnitWord, kFirstBefore);
    ++pos;
    return true;
  }
  std::uint32_t direction = 0, unit = 0;
  std::optional<std::uint32_t> distance;
  std::size_t i = pos + 1;
  // Direction, unit and distance may come in any order, each at most once; a repeat, another byte
  // or a distance above 2046 stops the loop, and the check below fails unless it stopped at the
  // end or a space.
  for (;;) {
    const unsigned char raw = at(q, i);
    if (raw == 0 || raw == ' ' || raw == '\n' || raw == '\r') break;
    const unsigned char c = char_fold(raw);
    if (c == '+' || c == '-') {
      if (direction != 0) break;
      direction = c == '+' ? kFirstBefore : kSecondBefore;
      ++i;
    } else if (c == 'f' || c == 'p' || c == 's' || c == 'w') {
      if (unit != 0) break;
      unit = c == 'f' ? kUnitField : c == 'p' ? kUnitParagraph : c == 's' ? kUnitSentence : kUnitWord;
      ++i;
    } else if (c >= '0' && c <= '9') {
      if (distance) break;
      std::uint32_t n = 0;
      while (at(q, i) >= '0' && at(q, i) <= '9') {
        n = std::min<std::uint32_t>(n * 10 + (at(q, i) - '0'), 100000);
        ++i;
      }
      if (n > kMaxProximityDistance) break;
      distance = n;
    } else {
      break;
    }
  }
  const unsigned char end = at(q, i);
  const bool finished = end == 0 || end == ' ' || end == '\n' || end == '\r';
  pos = i;
  if (!finished || unit == 0 || !distance) return fail(kErrBadProximity);
  // The distance is stored plus one: "/+w3" gives 4 + 4 * 2048 + 1 * 16384 = 24580.
  node.value = proximity_spec(*distance + 1, unit, direction);
  return true;
}

// Deletes bytes 24-31, then every control sequence from a byte 1 to the
// next byte 2 (a byte 1 without one alone).
void clean_query(std::string& q) {
  std::erase_if(q, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 24 && b <= 31;
  });
  std::string out;
  out.reserve(q.size());
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (q[i] != '\x01') {
      out += q[i];
      continue;
    }
    // From a byte 1, everything through the next byte 2 is skipped; without a byte 2 only the byte
    // 1 goes, so "a\1bc" becomes "abc".
    const std::size_t close = q.find('\x02', i + 1);
    if (close != std::string::npos) i = close;
  }
  q = std::move(out);
}

void resolve(QueryNode& node) {
  switch (node.type) {
    case kNodeWildcard:
    case kNodeAmpersand:
      // Without an expander the value stays 0, which node_free treats as no identifier list.
      if (g_expand != nullptr) g_expand(node);
      break;
    case kNodeWord:
    case kNodeQuoted:
      // Words and quoted terms get their identifier from their folded text and field.
      node.value = term_identifier(node_text(node), node.field);
      break;
    default:
      break;
  }
}

}  // namespace

std::uint16_t query_error() { return g_error; }

const char* query_error_message(std::uint16_t code) {
  switch (code) {
    case kErrWildcardInTerm: return "wildcard character in an \"&\" word or a quoted term";
    case kErrAmpersandAlone: return "\"&\" without a word";
    case kErrEmptyTerm: return "empty term";
    case kErrOrFirst: return "OR without a term before it";
    case kErrOrFirstInGroup: return "OR without a term before it, inside a group";
    case kErrOperatorAfterOperator: return "AND or OR after another operator";
    case kErrCloseWithoutOpen: return "\")\" without \"(\"";
    case kErrCloseAfterAnd: return "\")\" after AND";
    case kErrCloseAfterOr: return "\")\" after OR";
    case kErrCloseAfterNot: return "\")\" after NOT";
    case kErrNoTerm: return "no term in the query";
    case kErrEndsWithOr: return "query ends with OR";
    case kErrUnclosedGroup: return "unclosed \"(\"";
    case kErrEndsWithNot: return "query ends with NOT";
    case kErrBadSavedNumber: return "malformed number in braces, or a stray \"}\"";
    case kErrNoSuchSaved: return "number in braces beyond the saved searches";
    case kErrWildcardInPrefixField: return "wildcard word in a field of prefixed words";
    case kErrBadProximity: return "malformed proximity operator";
    case kErrProximityPlacement: return "proximity operator not between two words";
    case kErrProximityNotAllowed: return "proximity not allowed in this field";
    case kErrBadDate: return "malformed date range";
    case kErrBadNumericRange: return "malformed numeric range";
    default: return nullptr;
  }
}

void query_set_wildcard_expander(WildcardExpander expand) { g_expand = expand; }

void query_set_saved_search_count(std::uint16_t count) {
  // Counts above 10 are clamped to 10.
  g_saved_searches = std::min(count, kMaxSavedSearches);
}

bool query_next_token(std::string_view q, std::size_t& pos, QueryNode& node, std::uint8_t field) {
  g_error = kQueryOk;
  reset_node(node);
  node.field = field;
  pos = skip_spaces(q, pos);
  const unsigned char c = at(q, pos);
  switch (c) {
    case 0:
      node.type = kNodeEnd;
      // An embedded 0 byte also ends the query; POS then jumps to the string's end, so later calls
      // see the end too.
      pos = std::max(pos, q.size());
      return true;
    case '(':
    case ')':
      node.type = c == '(' ? kNodeOpen : kNodeClose;
      ++pos;
      return true;
    // The "#" or "@" is consumed here, so date_range_read reads right to left only when a second
    // "#" follows.
    case '#':
    case '@': {
      node.type = kNodeDate;
      ++pos;
      std::optional<DateRange> r = date_range_read(q, pos);
      if (!r) return fail(kErrBadDate);
      node.value = date_pair(r->first, r->last);
      return true;
    }
    case '&':
      node.type = kNodeAmpersand;
      ++pos;
      return read_term(q, pos, node, false);
    case '{':
      return read_saved(q, pos, node);
    // A "}" without "{" is reported with the malformed-braces code.
    case '}':
      return fail(kErrBadSavedNumber);
    case '"':
      node.type = kNodeQuoted;
      ++pos;
      return read_term(q, pos, node, false);
    case '/':
    case '^':
      return read_proximity(q, pos, node);
    case kLiteralOpen:
      node.type = kNodeWord;
      ++pos;
      return read_term(q, pos, node, true);
    default:
      break;
  }
  // Keywords are tried only after every one-byte token; anything that is not a keyword is read as
  // a plain word.
  auto [type, length] = keyword_at(q, pos);
  if (type != kNodeEnd) {
    node.type = type;
    pos += length;
    return true;
  }
  node.type = kNodeWord;
  return read_term(q, pos, node, false);
}

QueryCheck query_check(std::string& q, std::uint8_t field) {
  clean_query(q);
  // AND, OR and NOT set pending flags that the next term clears; TERMS counts terms since the last
  // AND or OR, so "OR b" fails for lack of one; DEPTH counts open parentheses.
  bool and_pending = false, or_pending = false, not_pending = false, empty = true;
  int terms = 0, depth = 0;
  // 10 is no node type, so the first token has no predecessor for the proximity checks.
  std::int32_t previous = 10, before_previous = 10;
  const bool prefix_field = field != 0 && (field_rules(field) & kRulePrefix) != 0;

  QueryNode node;
  std::size_t pos = 0;
  QueryCheck result;
  for (;;) {
    // START is taken after skipping spaces, so a reported position points at the first byte of the
    // failing token.
    const std::size_t start = skip_spaces(q, pos);
    pos = start;
    if (!query_next_token(q, pos, node, field)) {
      result = {g_error, start};
      break;
    }
    const std::int32_t type = node.type;
    std::uint16_t error = kQueryOk;
    if (type == kNodeEnd) {
      // The end checks run in this order, so "(a OR" reports the pending OR before the unclosed
      // group.
      if (empty) error = kErrNoTerm;
      else if (or_pending) error = kErrEndsWithOr;
      else if (depth > 0) error = kErrUnclosedGroup;
      else if (not_pending) error = kErrEndsWithNot;
      else if (previous == kNodeProximity) error = kErrProximityPlacement;
      result = {error, start};
      g_error = error;
      break;
    }
    switch (type) {
      case kNodeAnd:
        if (or_pending || not_pending) error = kErrOperatorAfterOperator;
        else and_pending = true, terms = 0;
        break;
      case kNodeOr:
        if (or_pending || and_pending || not_pending) error = kErrOperatorAfterOperator;
        else if (terms == 0) error = depth == 0 ? kErrOrFirst : kErrOrFirstInGroup;
        else or_pending = true, terms = 0;
        break;
      // NOT raises no error itself and only stays pending, so "a NOT AND b" fails at AND while "a
      // AND NOT b" passes.
      case kNodeNot:
        not_pending = true;
        break;
      case kNodeOpen:
        // Operators pending before "(" are settled by the group's contents, so they are cleared
        // and cannot trip the checks at its ")".
        and_pending = or_pending = not_pending = false;
        ++depth;
        break;
      case kNodeClose:
        if (depth == 0) error = kErrCloseWithoutOpen;
        else if (and_pending) error = kErrCloseAfterAnd;
        else if (or_pending) error = kErrCloseAfterOr;
        else if (not_pending) error = kErrCloseAfterNot;
        else --depth;
        break;
      case kNodeProximity:
        // A proximity operator must follow a word and may not chain: in "a ^ b ^ c" the second
        // caret has the first as its before-previous token and fails.
        if (!node_is_word(previous) || before_previous == kNodeProximity)
          error = kErrProximityPlacement;
        break;
      case kNodeWildcard:
        if (prefix_field) error = kErrWildcardInPrefixField;
        [[fallthrough]];
      default:  // terms
        empty = false;
        and_pending = or_pending = not_pending = false;
        ++terms;
        break;
    }
    // The token after a proximity operator must be a word, so "a ^ (b)" fails at "(".
    if (error == kQueryOk && previous == kNodeProximity && !node_is_word(type))
      error = kErrProximityPlacement;
    if (error != kQueryOk) {
      g_error = error;
      result = {error, start};
      break;
    }
    before_previous = previous;
    previous = type;
  }
  // The reused node may still hold the last term's text handle, so it is released before
  // returning.
  reset_node(node);
  return result;
}

QueryNode* query_parse(std::string_view q, std::uint8_t field) {
  QueryNode* head = nullptr;
  // TAIL points at the link to fill next; each node is linked before it is read, so the list stays
  // whole even when reading fails.
  QueryNode** tail = &head;
  std::size_t pos = 0;
  for (;;) {
    QueryNode* node = node_new();
    *tail = node;
    tail = &node->next;
    if (!query_next_token(q, pos, *node, field)) {
      report_error(kErrorParse);
      // The failed node is cleared to the end type, so the list always ends with an end node.
      reset_node(*node);  // the list still ends with an end node
      break;
    }
    // Each node is resolved as it is read, so terms before a later token error are already looked
    // up or expanded.
    resolve(*node);
    if (node->type == kNodeEnd) break;
  }
  return head;
}

}  // namespace velt
