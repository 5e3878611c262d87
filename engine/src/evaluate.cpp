/*
 * Turns a query string into a result bitmap and registers it as a result list. search_list chooses
 * by field: the date and page fields go straight to date_search and numeric_search, and any other
 * field is checked by query_check, parsed, and walked by node_list_eval. node_list_eval folds each
 * term into a running result with the pending operator. subfield_search first parses a single
 * term, then evaluates the query's words against that term's identifiers through occurrence_eval.
 */
#include "evaluate.h"

#include <optional>
#include <vector>

#include "contents_list.h"
#include "definition.h"
#include "dict_pages.h"
#include "mapped_files.h"
#include "numeric_search.h"
#include "query_ranges.h"
#include "report.h"
#include "result_list.h"
#include "wildcard.h"

namespace velt {
namespace {

constexpr int kWarnSubfieldTerm = 2006;
constexpr int kWarnWildcardInPrefixField = 2062;

// The operator before the first term: the term becomes the result.
constexpr std::int32_t kOperatorFirst = 10;

// When a proximity node follows, the word is evaluated together with the word after the operator,
// and node_list_eval then skips that operator and its right-hand word.
bool before_proximity(const QueryNode& node) {
  return node.next != nullptr && node.next->type == kNodeProximity;
}

// For kOperatorFirst, or any op other than AND, OR and NOT, the old result is freed and TERM alone
// becomes the result; this is how the first term of a list or group starts it.
Bitmap* combine(std::int32_t op, Bitmap* result, Bitmap* term) {
  switch (op) {
    case kNodeAnd:
      return bitmap_and(result, term);
    case kNodeOr:
      return bitmap_or(result, term);
    case kNodeNot:
      return bitmap_minus(result, term);
    default:
      bitmap_free(result);
      return term;
  }
}

// A page number as typed: blanks, then decimal digits (at most 10 of them,
// so that the value cannot wrap), then blanks.
std::optional<std::uint32_t> page_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::uint64_t n = 0;
  std::size_t digits = 0;
  // Up to 11 digits are taken, so a longer number stops short of the end and is refused. For
  // example, " 42 " gives 42, "4294967296" exceeds 0xFFFFFFFF, and "12 3" stops at '3'; the last
  // two fail.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 11; ++i, ++digits)
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (digits == 0 || i != text.size() || n > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// A null result gives kListEmpty and kBitmapFailed gives kListCancelled, and in both cases the
// nodes are freed. Otherwise a contents list is built from the nodes before the result is
// registered.
std::int32_t register_result(std::int32_t textbase, Bitmap* result, QueryNode* nodes) {
  if (result == nullptr || result == kBitmapFailed) {
    node_list_free(nodes);
    return result == nullptr ? kListEmpty : kListCancelled;
  }
  ContentsList* contents = nodes != nullptr ? contents_from_query(nodes) : nullptr;
  return resultlist_register(textbase, result, contents);
}

QueryNode* parse(std::string_view query, std::uint8_t field) {
  // Set before every parse, so wildcard terms in any query are expanded through wild_expand.
  query_set_wildcard_expander(&wild_expand);
  return query_parse(query, field);
}

}  // namespace

Bitmap* word_list_eval(const QueryNode& node) {
  const std::vector<std::uint32_t> ids = identifier_list(node);
  return dict_lookup_any(ids, [] { return break_requested(); });
}

Bitmap* term_eval(QueryNode& node) {
  switch (node.type) {
    case kNodeWildcard:
    case kNodeAmpersand:
    case kNodeWord:
    case kNodeQuoted:
      // A word before a proximity operator is evaluated by occurrence with no term list, not by a
      // dictionary lookup.
      if (before_proximity(node)) return occurrence_eval(node, nullptr, true);
      if (node.type == kNodeWildcard || node.type == kNodeAmpersand) return word_list_eval(node);
      return dict_lookup(node.value);
    case kNodeSaved:
      return nullptr;  // no search is ever saved
    case kNodeNumeric: {
      const std::optional<NumericRange> range = numeric_range_parse(node_text(node));
      return range ? numeric_search(node.field, *range) : nullptr;
    }
    default:
      return nullptr;
  }
}

// Groups are evaluated with a stack of their enclosing results rather than
// by recursion, so that the depth of "((((..." costs memory, not stack.
Bitmap* node_list_eval(QueryNode* node, const TermList* terms, QueryNode** group_end) {
  struct Enclosing {
    std::int32_t op;
    Bitmap* result;
  };
  std::vector<Enclosing> enclosing;
  auto free_enclosing = [&] {
    for (const Enclosing& e : enclosing)
      if (e.result != kBitmapFailed) bitmap_free(e.result);
    enclosing.clear();
  };
  // kOperatorFirst makes the first term replace the still-empty result.
  std::int32_t op = kOperatorFirst;
  Bitmap* result = nullptr;
  for (;;) {
    if (node == nullptr || node->type == kNodeEnd || node->type == kNodeClose) {
      // The end of a group: its result is a term of the one around it. A
      // list cut short closes every group still open.
      if (enclosing.empty()) break;
      Bitmap* term = result;
      op = enclosing.back().op;
      result = combine(op, enclosing.back().result, term);
      enclosing.pop_back();
      // A term that follows a closed group with no operator between them is ANDed with it, as at
      // the end of the loop.
      op = kNodeAnd;
      if (result == kBitmapFailed) {
        free_enclosing();
        return result;
      }
      // An end node or null is not consumed, so each pass closes one more open group until the
      // stack is empty, and the loop then stops there.
      if (node != nullptr && node->type == kNodeClose) node = node->next;
      continue;
    }
    // Checked before each node; on a break, the running result and every enclosing one are freed
    // and kBitmapFailed is returned.
    if (break_requested()) {
      bitmap_free(result);
      free_enclosing();
      return kBitmapFailed;
    }
    Bitmap* term = nullptr;
    switch (node->type) {
      case kNodeAnd:
      case kNodeOr:
      case kNodeNot:
        op = node->type;
        node = node->next;
        continue;
      case kNodeOpen:
        // The pending operator and the result so far wait on the stack while the group starts
        // afresh, like a whole list does.
        enclosing.push_back({op, result});
        op = kOperatorFirst;
        result = nullptr;
        node = node->next;
        continue;
      case kNodeWildcard:
      case kNodeAmpersand:
      case kNodeWord:
      case kNodeQuoted:
        // With a term list, as in a subfield search, each word is matched by occurrence against
        // those terms instead.
        term = terms != nullptr ? occurrence_eval(*node, terms, before_proximity(*node))
                                : term_eval(*node);
        break;
      case kNodeSaved:
      case kNodeNumeric:
        term = term_eval(*node);
        break;
      case kNodeProximity:
        // The operator and its right-hand word went with the word before it.
        node = node->next != nullptr ? node->next->next : nullptr;
        continue;
      case kNodeDate:
        term = date_search(node_first_date(*node), node_last_date(*node));
        break;
      default:
        node = node->next;
        continue;
    }
    result = combine(op, result, term);
    op = kNodeAnd;
    if (result == kBitmapFailed) {
      free_enclosing();
      return result;
    }
    node = node->next;
  }
  // Where evaluation stopped: the end node, or null for a list cut short.
  if (group_end != nullptr) *group_end = node;
  return result;
}

Bitmap* search_evaluate(std::string_view query, std::uint8_t field, QueryNode** list) {
  mapped_files_check_again();
  QueryNode* nodes = parse(query, field);
  Bitmap* result = node_list_eval(nodes, nullptr);
  // The nodes go back to the caller only with a non-null result, kBitmapFailed included; otherwise
  // they are freed and *list is set to null.
  if (list != nullptr && result != nullptr) {
    *list = nodes;
  } else {
    node_list_free(nodes);
    if (list != nullptr) *list = nullptr;
  }
  return result;
}

QueryCheck search_query(std::string& query, std::uint8_t field, Bitmap** result,
                        QueryNode** list) {
  *result = nullptr;
  *list = nullptr;
  const QueryCheck check = query_check(query, field);
  // Evaluated only when the check passes; the check is returned either way so the caller can
  // report its code.
  if (check.ok()) *result = search_evaluate(query, field, list);
  return check;
}

Bitmap* subfield_search(std::uint8_t field, std::string_view term, std::string_view query,
                        QueryNode** list) {
  *list = nullptr;
  mapped_files_check_again();
  const std::uint16_t rules = field_rules(field);
  std::string text((rules & kRulePrefixHeader) != 0 ? 1 : 0, '~');
  text.append(term.data(), term.size());
  QueryNode* word = parse(text, field);
  // The term must parse to exactly one word node followed by the end node; two words, for
  // instance, give the warning and no result.
  const bool one_word = word != nullptr && node_is_word(word->type) && word->next != nullptr &&
                        word->next->type == kNodeEnd;
  if (!one_word) {
    report_warning(kWarnSubfieldTerm);
    node_list_free(word);
    return nullptr;
  }
  if (word->type == kNodeWildcard && (rules & kRulePrefixHeader) != 0) {
    report_warning(kWarnWildcardInPrefixField);
    node_list_free(word);
    return nullptr;
  }
  // A wildcard term becomes its list of matching identifiers, and any other word becomes a list of
  // its own value.
  TermList terms = word->type == kNodeWildcard ? identifier_list(*word)
                                               : TermList{word->value};
  node_list_free(word);

  QueryNode* nodes = parse(query, field);
  Bitmap* result = node_list_eval(nodes, &terms);
  *list = nodes;
  if (break_requested()) {
    if (result != kBitmapFailed) bitmap_free(result);
    return nullptr;
  }
  return result;
}

std::int32_t search_list(std::int32_t textbase, std::string_view query, std::uint8_t field) {
  // Field 0 never takes the date or page path, even when no special field is set.
  if (field != 0 && field == special_field(kRoleDate)) {
    const std::optional<DateRange> dates = date_range_parse(query);
    return register_result(textbase, dates ? date_search(dates->first, dates->last) : nullptr,
                           nullptr);
  }
  if (field != 0 && field == special_field(kRolePage)) {
    const std::optional<std::uint32_t> n = page_number(query);
    NumericRange range;
    // With no valid number, the range is left as it is and no search runs: the null result becomes
    // an empty list.
    if (n) range.low = range.high = *n;
    return register_result(textbase, n ? numeric_search(field, range) : nullptr, nullptr);
  }
  std::string text(query);
  Bitmap* result = nullptr;
  QueryNode* nodes = nullptr;
  const QueryCheck check = search_query(text, field, &result, &nodes);
  if (!check.ok()) {
    report_query_error(check.code);
    return kListEmpty;
  }
  return register_result(textbase, result, nodes);
}

std::int32_t search_subfield_list(std::int32_t textbase, std::uint8_t field,
                                  std::string_view term, std::string_view query) {
  QueryNode* nodes = nullptr;
  Bitmap* result = subfield_search(field, term, query, &nodes);
  return register_result(textbase, result, nodes);
}

}  // namespace velt
