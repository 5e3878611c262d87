// The query parser: tokens and node types, folding and trimming of words,
// field prefixes, proximity operators, dates, numeric ranges, saved-search
// numbers, every error code, and hostile query strings.
#include "query_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definition.h"
#include "handles.h"
#include "query_ranges.h"
#include "report.h"
#include "temp_dir.h"

namespace velt {
namespace {

// Field 1 title (PROXIMITY, WILDCARD), 2 pages (NUMFIELD), 3 code (PREFIX),
// 4 raw (LITERAL), 5 no search name; FULLTEXT on.
class ParserEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test. It writes the definition into a temporary directory and reads it,
  // so every query below is parsed against these five fields.
  void SetUp() override {
    const std::string def =
        "[VELT]\nSIGN=VELTDB\nRELEASE=3\nTEXTBASENAME=QP\nTEXTBASEVERSION=1\n"
        "TEXTBASETITLE=Parser\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
        "[FIELD1]\nNAME=Title\nFIELDRULES=PROXIMITY,WILDCARD\nSRCHNAME=title\n"
        "[FIELD2]\nNAME=Pages\nFIELDRULES=NUMFIELD\nSRCHNAME=Pg\n"
        "[FIELD3]\nNAME=Code\nFIELDRULES=PREFIX\nSRCHNAME=code\n"
        "[FIELD4]\nNAME=Raw\nFIELDRULES=LITERAL\nSRCHNAME=raw\n"
        "[FIELD5]\nNAME=Other\n";
    definition_read(dir_.write("QP.DEF", def).string());
  }
  // Holds the temporary directory for the whole run, so the definition file outlives SetUp.
  koru::testing::TempDir dir_;
};
// gtest takes ownership of the environment. The pointer is kept only so that registration happens
// during static initialisation.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ParserEnvironment);

// One token flattened for comparison. Type -1 marks a token error, and value then holds the code
// from query_error().
struct Token {
  std::int32_t type;
  std::string text;
  std::uint8_t field;
  std::uint32_t value;
  bool operator==(const Token&) const = default;
};

// Lets gtest print a mismatched token, with the field shown as a number rather than a raw byte.
std::ostream& operator<<(std::ostream& out, const Token& t) {
  return out << "{" << t.type << ", \"" << t.text << "\", " << int(t.field) << ", " << t.value << "}";
}

// The tokens of QUERY up to and including the end (or the first error).
std::vector<Token> tokens(const std::string& query, std::uint8_t field = 0) {
  std::vector<Token> out;
  QueryNode node;
  std::size_t pos = 0;
  // The guard caps the loop at 1000 tokens, so a parser that never reaches the end node fails the
  // test instead of hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    // pos advances through QUERY with each call. The field argument is the default field for terms
    // that carry no prefix.
    if (!query_next_token(query, pos, node, field)) {
      out.push_back({-1, "", 0, query_error()});
      break;
    }
    out.push_back({node.type, node_text(node), node.field, node.value});
    if (node.type == kNodeEnd) break;
  }
  node_free(new QueryNode(node));  // releases the last node's handles
  return out;
}

const Token kEnd{kNodeEnd, "", 0, 0};

class QueryParserTest : public ::testing::Test {
 protected:
  // Each test starts with no saved searches, no wildcard expander and a cleared report, so counts
  // and errors from one test cannot leak into the next.
  void SetUp() override {
    report_reset();
    query_set_saved_search_count(0);
    query_set_wildcard_expander(nullptr);
  }
  // Every node handle must be freed by the end of each test. Any leftover shows up as a non-zero
  // head of the use list.
  void TearDown() override { EXPECT_EQ(0u, handle_use_list_head()) << "a node handle was left behind"; }
};

TEST_F(QueryParserTest, ReadsEveryNodeType) {
  query_set_saved_search_count(3);
  EXPECT_EQ(tokens("cat dog"), (std::vector<Token>{{8, "cat", 0, 0}, {8, "dog", 0, 0}, kEnd}));
  // Here OR is type 2, AND is 1, NOT is 3, and the opening and closing brackets are 4 and 5.
  EXPECT_EQ(tokens("cat or dog and mouse not (bird)"),
            (std::vector<Token>{{8, "cat", 0, 0}, {2, "", 0, 0}, {8, "dog", 0, 0}, {1, "", 0, 0},
                                {8, "mouse", 0, 0}, {3, "", 0, 0}, {4, "", 0, 0}, {8, "bird", 0, 0},
                                {5, "", 0, 0}, kEnd}));
  // A word with "?" is type 6 and an "&" word is 7. A phrase is 12, and its inner space comes back
  // as byte 0xA0. {n} is a saved-search node, type 9, with n in value; text after the colon is
  // ignored.
  EXPECT_EQ(tokens("wom?n &colour \"big cat\" {2} {3: my search }"),
            (std::vector<Token>{{6, "wom?n", 0, 0}, {7, "colour", 0, 0}, {12, "big\xA0" "cat", 0, 0},
                                {9, "", 0, 2}, {9, "", 0, 3}, kEnd}));
  // Proximity nodes, type 11, pack the written distance plus one in the low bits, the unit from
  // bit 11 and the direction from bit 14. So "/3w" stores 4, while "^" stores distance 1 with
  // direction 1.
  EXPECT_EQ(tokens("a /3w b ^ c"),
            (std::vector<Token>{{8, "a", 0, 0}, {11, "", 0, 4 | (4 << 11)}, {8, "b", 0, 0},
                                {11, "", 0, 1 | (4 << 11) | (1 << 14)}, {8, "c", 0, 0}, kEnd}));
  // Dates pack as day + month*32 + year*512, so "1/2/98" is 1 + 64 + 50176. The "@" starts a
  // second date node, whose trailing "-" leaves the end open as 65535.
  const std::uint32_t d = 1 + 2 * 32 + 98 * 512;
  EXPECT_EQ(tokens("#1/2/98 @ 1.2.1998-", 0),
            (std::vector<Token>{{14, "", 0, date_pair(d, d)}, {14, "", 0, date_pair(d, 65535)}, kEnd}));
  // The prefix "pg:" matches search name "Pg" whatever the case, and makes a range node (15) on
  // field 2. Without a prefix, in field 0, ">7" is a plain word whose ">" is trimmed.
  EXPECT_EQ(tokens("pg:5-9 >7", 0), (std::vector<Token>{{15, "5-9", 2, 0}, {8, "7", 0, 0}, kEnd}));
  // With default field 2 the whole ">7" becomes the range, and even the end node carries that
  // field.
  EXPECT_EQ(tokens(">7", 2), (std::vector<Token>{{15, ">7", 2, 0}, {kNodeEnd, "", 2, 0}}));
  EXPECT_EQ(tokens(""), std::vector<Token>{kEnd});
}

TEST_F(QueryParserTest, KeywordsNeedASeparatorAndFoldInBothAlphabets) {
  // Keeps only the node types, so these cases test keyword recognition alone.
  auto types = [](const std::string& q) {
    std::vector<std::int32_t> t;
    for (const Token& tok : tokens(q)) t.push_back(tok.type);
    return t;
  };
  // A keyword must stand alone: "android" is one word. A "(" right after AND still counts as a
  // separator.
  EXPECT_EQ(types("android"), (std::vector<std::int32_t>{8, 0}));
  EXPECT_EQ(types("AND(x)"), (std::vector<std::int32_t>{1, 4, 8, 5, 0}));
  EXPECT_EQ(types("Or\tNoT\nAnD"), (std::vector<std::int32_t>{2, 3, 1, 0}));
  EXPECT_EQ(types("x ord notx"), (std::vector<std::int32_t>{8, 8, 8, 0}));
  // The test expects these three high-byte words to read as AND, OR and NOT, and the four-byte one
  // in the next case to read as a word.
  EXPECT_EQ(types("\xE5\xE2\xED \xE0\xE5 \xE5\xEC\xE0)"), (std::vector<std::int32_t>{1, 2, 3, 5, 0}));
  EXPECT_EQ(types("\xE5\xE2\xED\xE0"), (std::vector<std::int32_t>{8, 0}));
}

TEST_F(QueryParserTest, FoldsAndTrimsWords) {
  struct Case {
    const char* query;
    std::uint8_t field;
    Token token;
  } cases[] = {
      {"\xC4rger", 0, {8, "arger", 0, 0}},        // accented capital folds
      {"\xE4rger", 0, {8, "\xE4rger", 0, 0}},     // lower-case accent stays
      {"\xFC" "ber", 0, {8, "ber", 0, 0}},        // 252 is no letter: trimmed
      {"'Cat,'.", 0, {8, "cat", 0, 0}},
      {"~smith!", 0, {6, "~smith!", 0, 0}},
      {"--(x)", 0, {8, "", 0, 0}},                 // "(" ends the term; nothing is left
      {"[x]...", 0, {8, "[x]", 0, 0}},
      {"...", 0, {8, "", 0, 0}},                   // trimmed away: a term that finds nothing
      {"'Cat,'", 4, {8, "'cat,'", 4, 0}},          // LITERAL field: not trimmed
      {"title:Cat", 0, {8, "cat", 1, 0}},
      {"TITLE:Cat", 0, {8, "cat", 1, 0}},
      {"pG:12", 0, {15, "12", 2, 0}},
      {"title:&cat", 0, {7, "cat", 1, 0}},
      {"nope:cat", 0, {8, "nope:cat", 0, 0}},
      {"title:code:x", 0, {8, "x", 3, 0}},
      {"\"title:ab c\"", 0, {12, "ab\xA0" "c", 1, 0}},
      {"\"title:a b\"", 0, {12, "a", 1, 0}},      // the count starts again after the prefix
      {"\xAE" "cat (dog)\tx\xAF rest", 0, {8, "cat\xA0(dog)\tx", 0, 0}},  // literal term
      {"\xAE" "a*:b\xAE", 0, {8, "a*:b", 0, 0}},
      {"\"a b\"", 0, {12, "a", 0, 0}},             // a space in the first two bytes ends it
      {"\"ab cd\"ef gh", 0, {12, "ab\xA0" "cd\"ef\xA0" "gh", 0, 0}},
      {"\"ab cd\" ef", 0, {12, "ab\xA0" "cd", 0, 0}},
      {"\"cat", 0, {12, "cat", 0, 0}},             // no closing quote: nothing cut
  };
  // Only the first token of each query is compared. The cases show that with chained prefixes the
  // last one sets the field ("title:code:x" gives field 3). An unknown prefix such as "nope:"
  // stays part of the word.
  for (const Case& c : cases) {
    std::vector<Token> got = tokens(c.query, c.field);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(c.token, got[0]) << c.query;
  }
}

TEST_F(QueryParserTest, ProximityOperators) {
  struct Case {
    const char* written;
    std::uint32_t distance, unit, direction;
  } cases[] = {
      {"/3w", 4, kUnitWord, 0},       {"/+0s", 1, kUnitSentence, 1},
      {"/-12P", 13, kUnitParagraph, 2}, {"/w2046", 2047, kUnitWord, 0},
      {"/f1+", 2, kUnitField, 1},
  };
  // Each operator sits between two words, so the stream must be exactly word, proximity, word,
  // end. The distance may come before or after the unit letter, and "/w2046" reaches the stored
  // maximum 2047. A sign gives direction 1 for "+" and 2 for "-".
  for (const Case& c : cases) {
    std::vector<Token> got = tokens(std::string("a ") + c.written + " b");
    ASSERT_EQ(4u, got.size()) << c.written;
    ASSERT_EQ(kNodeProximity, got[1].type) << c.written;
    EXPECT_EQ(c.distance, proximity_distance(got[1].value)) << c.written;
    EXPECT_EQ(c.unit, proximity_unit(got[1].value)) << c.written;
    EXPECT_EQ(c.direction, proximity_direction(got[1].value)) << c.written;
  }
  // Allowed in a PROXIMITY field even without FULLTEXT's field 0.
  EXPECT_EQ(kNodeProximity, tokens("a /3w b", 1)[1].type);
}

TEST_F(QueryParserTest, CheckReportsEveryErrorWithItsPosition) {
  // With two saved searches, "{2}" is accepted while "{3}" fails with 2043 and "{0}" with 2042.
  query_set_saved_search_count(2);
  struct Case {
    const char* query;
    std::uint8_t field;
    std::uint16_t code;
    std::size_t position;
  } cases[] = {
      {"cat dog", 0, 0, 0},
      {"cat and", 0, 0, 0},  // a trailing AND is accepted
      {"cat or not dog", 0, 0, 0},
      {"(a or b) not (c)", 0, 0, 0},
      {"a /3w b", 0, 0, 0},
      {"\"a b\" /0s wom*n", 0, 0, 0},
      {"{2}", 0, 0, 0},
      {"&wom*n", 0, 2007, 0},
      {"x \"wo?\"", 0, 2007, 2},
      {"x &", 0, 2008, 2},
      {"& x", 0, 2008, 0},
      {"\"", 0, 2009, 0},
      {"title:", 0, 2009, 0},
      {"\xAE\xAE", 0, 2009, 0},
      {"or cat", 0, 2021, 0},
      {"(or cat)", 0, 2022, 1},
      {"cat and or dog", 0, 2023, 8},
      {"cat not and dog", 0, 2023, 8},
      {"cat or or dog", 0, 2023, 7},
      {"cat)", 0, 2024, 3},
      {"(cat and)", 0, 2025, 8},
      {"(cat or)", 0, 2026, 7},
      {"(cat not)", 0, 2027, 8},
      {"", 0, 2028, 0},
      {"  and ", 0, 2028, 6},
      {"()", 0, 2028, 2},
      {"cat or", 0, 2029, 6},
      {"(cat or", 0, 2029, 7},
      {"(cat", 0, 2030, 4},
      {"cat not", 0, 2041, 7},
      {"{0}", 0, 2042, 0},
      {"{x}", 0, 2042, 0},
      {"{1", 0, 2042, 0},
      {"a }", 0, 2042, 2},
      {"{3}", 0, 2043, 0},
      {"wom*n", 3, 2062, 0},
      {"cat /3 dog", 0, 2063, 4},
      {"cat /w dog", 0, 2063, 4},
      {"cat /3w3 dog", 0, 2063, 4},
      {"cat /ww3 dog", 0, 2063, 4},
      {"cat /+-3w dog", 0, 2063, 4},
      {"cat /2047w dog", 0, 2063, 4},
      {"cat /3x dog", 0, 2063, 4},
      {"cat /3w\tdog", 0, 2063, 4},
      {"cat /3w", 0, 2064, 7},
      {"/3w dog", 0, 2064, 0},
      {"cat /3w /3w dog", 0, 2064, 8},
      {"cat /3w (dog)", 0, 2064, 8},
      {"(cat) /3w dog", 0, 2064, 6},
      {"&cat /3w dog", 0, 2064, 5},
      {"cat /3w and dog", 0, 2064, 8},
      {"a /3w b", 3, 2069, 2},
      {"a /3w b", 5, 2069, 2},
      {"#", 0, 2089, 0},
      {"#32/1/98", 0, 2089, 0},
      {"#1/13/98", 0, 2089, 0},
      {"#1/1/2000", 0, 2089, 0},
      {"#2/1/98-1/1/98", 0, 2089, 0},
      {"#1/1/98x", 0, 2089, 0},
      {"#1/1", 0, 2089, 0},
      {"x pg:abc", 0, 2125, 2},
      {"5*", 2, 2125, 0},
  };
  // query_check returns the code and the byte offset where the fault was found, and must leave the
  // same code in query_error(). For example, in "cat and or dog" position 8 points at "or".
  // "/2047w" fails because its stored distance would pass 2047.
  for (const Case& c : cases) {
    std::string q = c.query;
    QueryCheck r = query_check(q, c.field);
    EXPECT_EQ(c.code, r.code) << '"' << c.query << '"';
    EXPECT_EQ(c.code, query_error()) << '"' << c.query << '"';
    // Positions and messages are checked only for failures; a success reports code 0.
    if (c.code != 0) {
      EXPECT_EQ(c.position, r.position) << '"' << c.query << '"';
      EXPECT_NE(nullptr, query_error_message(c.code)) << c.code;
    }
  }
}

// Codes outside the parser's own set, such as 0 and 2006, have no message text.
TEST_F(QueryParserTest, OnlyTheParsersCodesHaveMessages) {
  EXPECT_EQ(nullptr, query_error_message(0));
  EXPECT_EQ(nullptr, query_error_message(2006));
  EXPECT_STREQ("unclosed \"(\"", query_error_message(2030));
}

TEST_F(QueryParserTest, CheckCleansTheQueryInPlace) {
  // query_check deletes control bytes such as 0x1B and 0x18. It also drops a run from 0x01 to 0x02
  // together with the text inside it, so "F3" vanishes and the query becomes "cat dog x".
  std::string q = "ca\x1Bt\x18 \x01" "F3\x02" "dog\x01 x";
  EXPECT_TRUE(query_check(q, 0).ok());
  EXPECT_EQ("cat dog x", q);
  std::string only_marks = "\x01\x02\x1F";
  // A query made only of such marks is emptied in place and then fails as empty, with code 2028.
  EXPECT_EQ(2028, query_check(only_marks, 0).code);
  EXPECT_EQ("", only_marks);
}

TEST_F(QueryParserTest, DateRanges) {
  // Same packing as the dates above. The "31/12/99" case checks the top value of each part.
  const std::uint16_t jan98 = 1 + 1 * 32 + 98 * 512, feb98 = 2 + 2 * 32 + 98 * 512;
  struct Case {
    const char* text;
    bool valid;
    std::uint16_t first, last;
  } cases[] = {
      {"1/1/98", true, jan98, jan98},
      {"#1.1.1998", true, jan98, jan98},
      {" 1 / 1 / 98 - 2 . 2 . 98 ", true, jan98, feb98},
      {"@1/1/98-", true, jan98, 65535},
      {"1/1/98 - 0", true, jan98, 65535},
      {"-2/2/98", true, 0, feb98},
      {"0/0/0", true, 0, 0},
      {"##89/1/1", true, jan98, jan98},  // written right to left
      {"31/12/99", true, 31 + 12 * 32 + 99 * 512, 31 + 12 * 32 + 99 * 512},
      {"1/1/1900", false, 0, 0},
      {"1/1/98-1/1/98x", false, 0, 0},
      {"1/1/98 cat", false, 0, 0},
      {"", false, 0, 0},
      {"-", false, 0, 0},
      {"1/1/99999999999999999999", false, 0, 0},
  };
  for (const Case& c : cases) {
    // A missing start gives 0, and a missing or zero end gives 65535. A four-digit year is
    // accepted for 1998 but rejected for 1900. Any text after the date, even after a space, makes
    // the whole range invalid.
    std::optional<DateRange> r = date_range_parse(c.text);
    ASSERT_EQ(c.valid, r.has_value()) << c.text;
    if (!r) continue;
    EXPECT_EQ(c.first, r->first) << c.text;
    EXPECT_EQ(c.last, r->last) << c.text;
  }
}

TEST_F(QueryParserTest, NumericRanges) {
  struct Case {
    const char* text;
    bool valid;
    NumericRange range;
  } cases[] = {
      {"12", true, {12, 12, 3}},          {" 5 - 9 ", true, {5, 9, 3}},
      {"5-", true, {5, 0xFFFFFFFF, 3}},    {"5<", true, {5, 0xFFFFFFFF, 2}},
      {"5>", true, {0, 5, 1}},             {"-5", true, {0, 5, 1}},
      {"<5", true, {0, 5, 1}},             {">5", true, {5, 0xFFFFFFFF, 2}},
      {"4294967295", true, {0xFFFFFFFF, 0xFFFFFFFF, 3}},
      {"", false, {}},   {"-", false, {}},  {"5 9", false, {}},  {"5-9-", false, {}},
      {"a", false, {}},  {">", false, {}},  {"-5-", false, {}}, {"4294967296", false, {}},
      {"5<6", false, {}},
  };
  for (const Case& c : cases) {
    // An open top is 0xFFFFFFFF, and 4294967295 is the largest accepted number; one more fails.
    // "5<" and ">5" give 5 upward with flags 2. "5>", "<5" and "-5" give up to 5 with flags 1. A
    // closed range or "5-" gives flags 3.
    std::optional<NumericRange> r = numeric_range_parse(c.text);
    ASSERT_EQ(c.valid, r.has_value()) << c.text;
    if (!r) continue;
    EXPECT_EQ(c.range.low, r->low) << c.text;
    EXPECT_EQ(c.range.high, r->high) << c.text;
    EXPECT_EQ(c.range.flags, r->flags) << c.text;
  }
}

// Counts expander calls, so the parse test can check how many terms were expanded.
std::uint32_t g_expanded = 0;
// Expander installed by the parse test. It gives the node a fresh zeroed handle, releases its
// pointer lock, and returns 1.
std::uint32_t fake_expand(QueryNode& node) {
  ++g_expanded;
  node.value = handle_alloc_zeroed(2, 4);  // one identifier and the terminating 0
  handle_release_ptr(node.value);
  return 1;
}

TEST_F(QueryParserTest, ParseResolvesTermsAndAlwaysEndsWithAnEndNode) {
  query_set_wildcard_expander(fake_expand);
  g_expanded = 0;
  // Both "title:wom*n" (type 6) and "&x" (type 7) pass through the expander, hence the count of 2.
  // The prefix gives the first node field 1.
  QueryNode* list = query_parse("title:wom*n or &x \"ab c\" #1/1/98", 0);
  std::vector<std::int32_t> types;
  for (QueryNode* n = list; n != nullptr; n = n->next) types.push_back(n->type);
  EXPECT_EQ((std::vector<std::int32_t>{6, 2, 7, 12, 14, 0}), types);
  EXPECT_EQ(2u, g_expanded);
  EXPECT_EQ(1, list->field);
  EXPECT_NE(0u, list->value);

  // Copies share the handles; freeing the list leaves the copy whole.
  QueryNode* copy = node_copy(*list);
  EXPECT_EQ(2, handle_references(list->text));
  EXPECT_EQ(2, handle_references(list->value));
  node_list_free(list);
  EXPECT_EQ("wom*n", node_text(*copy));
  node_free(copy);

  // A token error ends the list early, still with an end node.
  list = query_parse("cat {9} dog", 0);
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, list->next);
  EXPECT_EQ(kNodeWord, list->type);
  EXPECT_EQ(kNodeEnd, list->next->type);
  EXPECT_EQ(nullptr, list->next->next);
  EXPECT_EQ(1, report_counts().errors);
  EXPECT_EQ(9, report_counts().last_error);
  node_list_free(list);
}

TEST_F(QueryParserTest, HostileQueriesGiveAResultOrAnError) {
  // Each input must either fail query_check or parse to a list that ends in an end node. Lengths
  // up to 10240 bytes stress deep nesting and very long words.
  std::vector<std::string> queries = {
      "", std::string(10240, 'a'), std::string(10240, '('), std::string(10240, ')'),
      "and or not", "((((cat", "cat))))", "(((", "\"\"\"\"", "/ / / ^ ^", "{{{}}}",
      std::string(5000, '*') + "a" + std::string(5000, '!'), "#######", "@-", "&&&&",
  };
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
  queries.push_back(high);
  queries.push_back(high + " " + high);
  queries.push_back(std::string("\x01\x02\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F", 10) + "cat");
  queries.push_back(std::string("\x01\x01 cat \x02\x02 dog \x01", 15));
  std::string long_words;
  for (int i = 0; i < 1000; ++i) long_words += "w" + std::to_string(i) + " or ";
  queries.push_back(long_words + "end");
  query_set_saved_search_count(1);
  for (const std::string& original : queries) {
    // Field 200 is not in the definition. Each run copies the query because query_check rewrites
    // it in place.
    for (std::uint8_t field : {0, 1, 2, 3, 4, 200}) {
      std::string q = original;
      QueryCheck r = query_check(q, field);
      // The reported position must stay within the cleaned query, which may be shorter than the
      // original.
      EXPECT_LE(r.position, q.size());
      if (!r.ok()) continue;
      QueryNode* list = query_parse(q, field);
      QueryNode* last = list;
      while (last != nullptr && last->next != nullptr) last = last->next;
      // An empty list fails here, since every parse must return at least the end node.
      ASSERT_NE(nullptr, last);
      EXPECT_EQ(kNodeEnd, last->type);
      // Freeing each list is what lets TearDown's handle check cover every run in this loop.
      node_list_free(list);
    }
  }
}

}  // namespace
}  // namespace velt
