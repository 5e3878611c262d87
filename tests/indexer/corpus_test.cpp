// Tokenising into dictionary words and deriving positions, sentences and
// paragraphs for the corpus model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "koru/indexer/text_builder.h"
#include "koru/indexer/tokenizer.h"

namespace koru::indexer {
namespace {

// Renders tokens as one line so each case compares against a single string: tokens are
// space-separated, a leading '+' marks a token that shares the position before it, and a trailing
// '|' marks one that ends a sentence. For example, "e +e-mail mail" means "e" and "e-mail" share a
// position and "mail" takes the next.
std::string forms(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    if (!t.new_position) out += '+';  // shares the position before it
    out += t.form;
    if (t.ends_sentence) out += '|';
  }
  return out;
}

TEST(Tokenizer, WordsAsQueriesAndHighlighterSeeThem) {
  struct Case {
    const char* text;
    std::uint16_t rules;
    const char* expected;
  };
  // Under no rules a compound gives its parts plus the whole form at the first part's position.
  // kRuleNoUnpunctuate keeps compounds whole only, kRuleNoUnhyphen keeps the hyphenated form whole
  // but still splits "x/y", kRuleLiteral keeps "c++" and the trailing period, and kRulePrefix
  // marks each form with '~'.
  const Case cases[] = {
      // Capital accented letters fold, small ones stay, 252 is no letter.
      {"\xC4rger \xE4rger \xFC" "ber", 0, "arger \xE4rger ber"},
      {"The Cat sat.  It ran", 0, "the cat sat| it ran"},
      {"pi is 3.14, e.g. here.", 0, "pi is 3.14 e.g| here|"},
      {"e-mail (rough)", 0, "e +e-mail mail rough"},
      {"\"o'clock\"", 0, "o +o'clock clock"},
      {"e-mail x/y", velt::kRuleNoUnpunctuate, "e-mail x/y"},
      {"e-mail x/y", velt::kRuleNoUnhyphen, "e-mail x +x/y y"},
      {"C++ a-b.", velt::kRuleLiteral, "c++ a-b.|"},
      {"Wood land", velt::kRulePrefix, "~wood ~land"},
      {"\t\r\n ..., --", 0, ""},
      {"a\x15" "b", 0, "a"},  // byte 21 folds to 0, which ends the form
  };
  // The input text is streamed into the failure message so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(forms(tokenize(c.text, c.rules)), c.expected) << c.text;
}

// Field 1 is indexed plainly, 2 is never indexed, and 3 and 4 take the page and date roles; the
// tests below rely on these numbers.
FieldSet sample_fields() {
  FieldSet f;
  f.define(1, {true, 0, "Title", "title", {}});
  f.define(2, {true, velt::kRuleNoIndex, "Hidden", "", {}});
  f.define(3, {true, velt::kRuleNumField, "Pages", "", {}});
  f.define(4, {true, 0, "Date", "", {}});
  f.set_role(velt::kRolePage, 3);
  f.set_role(velt::kRoleDate, 4);
  return f;
}

TEST(TextBuilder, PositionsSentencesParagraphsAndFields) {
  const FieldSet fields = sample_fields();
  TextBuilder b(fields);
  b.add_text(1, "Big Title");
  b.add_text(0, "One two. Three");
  b.add_text(0, "four");  // a run of text continues the sentence
  b.add_text(2, "never indexed");
  b.end_paragraph();
  b.add_text(0, "Five " + std::string(60, 'x') + " six.");
  b.add_text(99, "seven");  // an undefined field is text outside any field
  Text t = b.finish();

  std::vector<std::string> got;
  for (const Word& w : t.words)
    got.push_back(std::string(t.form(w)) + "@" + std::to_string(w.position) + "s" + std::to_string(t.sentence_of(w.position)) +
                  "p" + std::to_string(t.paragraph_of(w.position)) + "f" + std::to_string(w.field));
  // The title words take positions 0 and 1. "two." ends sentence 1, and "four" joins "Three" in
  // sentence 2 because a new run continues the sentence. Field 2's words get no positions.
  // end_paragraph starts paragraph 2 at "five" (6), the skipped 60-byte word still uses 7 so "six"
  // is 8, and "seven" from undefined field 99 is stored as field 0 at 9.
  const std::vector<std::string> want = {
      "big@0s0p0f1",   "title@1s0p0f1", "one@2s1p1f0",  "two@3s1p1f0",  "three@4s2p1f0",
      "four@5s2p1f0",  "five@6s3p2f0",  "six@8s3p2f0",  "seven@9s4p2f0",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(t.position_count, 10u);  // the 60-byte word keeps its position
  EXPECT_EQ(t.skipped_long_words, 1u);

  auto units = [](const std::vector<Unit>& us) {
    std::vector<std::string> out;
    for (const Unit& u : us)
      out.push_back(std::to_string(u.field) + ":" + std::to_string(u.first_position) + "+" +
                    std::to_string(u.word_count));
    return out;
  };
  // Each unit prints as field:first+count. The title is its own sentence and paragraph in field 1,
  // and "0:6+3" spans positions 6 to 8, so it includes the skipped word's position.
  EXPECT_EQ(units(t.sentences), (std::vector<std::string>{"1:0+2", "0:2+2", "0:4+2", "0:6+3", "0:9+1"}));
  EXPECT_EQ(units(t.paragraphs), (std::vector<std::string>{"1:0+2", "0:2+4", "0:6+4"}));
}

TEST(TextBuilder, PagesAndDatesGoToTheirRoleFields) {
  const FieldSet fields = sample_fields();
  TextBuilder b(fields);
  b.add_page(12);
  b.add_page(13);
  b.set_date(1998, 7, 14);
  b.add_number(0, 5);  // field 0 holds no values
  Text t = b.finish();
  // Two pages go to field 3 and the date to field 4; the number for field 0 adds nothing.
  ASSERT_EQ(t.numbers.size(), 3u);
  EXPECT_EQ(t.numbers[0].field, 3);
  EXPECT_EQ(t.numbers[1].value, 13u);
  EXPECT_EQ(t.numbers[2].field, 4);
  // Worked value: 14 + 7*32 + 98*512 = 50414. Because both calls pack alike, a year of 98 and a
  // year of 1998 give the same value.
  EXPECT_EQ(t.numbers[2].value, 14u + 7u * 32u + 98u * 512u);
  EXPECT_EQ(pack_date(98, 7, 14), pack_date(1998, 7, 14));

  // With no role fields, pages and dates have no field to go to and are dropped.
  FieldSet none;
  TextBuilder nb(none);
  nb.add_page(1);
  nb.set_date(1998, 1, 1);
  EXPECT_TRUE(nb.finish().numbers.empty());
}

TEST(TextBuilder, BinaryAndEmptyInputGiveSaneTexts) {
  const FieldSet fields = sample_fields();
  TextBuilder b(fields);
  Text empty = b.finish();
  EXPECT_TRUE(empty.words.empty());
  EXPECT_EQ(empty.position_count, 0u);

  std::string garbage;
  // Because 7919 is odd, i*7919 mod 256 runs through every byte value, including 0 and control
  // bytes.
  for (int i = 0; i < 200000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
  b.add_text(0, garbage);
  Text t = b.finish();
  for (const Word& w : t.words) {
    EXPECT_FALSE(t.form(w).empty());
    EXPECT_LE(t.form(w).size(), kMaxWordLength);
    EXPECT_EQ(t.form(w).find('\0'), std::string::npos);
    EXPECT_LT(w.position, t.position_count);
  }
}

}  // namespace
}  // namespace koru::indexer

namespace koru::indexer {
namespace {

// A keyword joins the words at its first word's position, under the query
// side's rules for its field.
TEST(TextBuilderKeywords, EntriesFollowTheFieldsRules) {
  FieldSet fields;
  fields.define(1, FieldDef{true, 0, "Plain", "", {}});
  fields.define(2, FieldDef{true, velt::kRulePrefix, "Prefixed", "", {}});
  fields.define(3, FieldDef{true, velt::kRuleNoIndex, "Unindexed", "", {}});
  TextBuilder b(fields);
  b.add_text(0, "before");
  // Taken before the field 1 text, so at is the position "neural" will get (1, after "before" at
  // 0).
  const std::uint32_t at = b.next_position();
  b.add_text(1, "neural networks, teams");
  // The keyword's words are joined by the \xA0 byte, and the whole entry is added at position at,
  // in field 1.
  EXPECT_TRUE(b.add_keyword(1, "neural\xA0networks", at));
  EXPECT_TRUE(b.add_keyword(1, "teams", at + 2)) << "a one-word keyword is its word";
  // A keyword in a kRulePrefix field is stored with the '~' mark, as the expected words show.
  EXPECT_TRUE(b.add_keyword(2, "deep\xA0learning", at));
  // An unindexed field (3) and an undefined field (9) both refuse the keyword.
  EXPECT_FALSE(b.add_keyword(3, "never\xA0seen", at));
  EXPECT_FALSE(b.add_keyword(9, "undefined\xA0" "field", at));
  // A 51-byte keyword is refused and counted in skipped_long_keywords, which is checked below.
  EXPECT_FALSE(b.add_keyword(1, std::string(51, 'k'), at));
  const Text t = b.finish();
  std::vector<std::string> words;
  for (const Word& w : t.words)
    words.push_back(std::string(t.form(w)) + "@" + std::to_string(w.position) + "/" + std::to_string(w.field));
  EXPECT_EQ(words, (std::vector<std::string>{"before@0/0", "neural@1/1", "neural\xA0networks@1/1",
                                             "~deep\xA0learning@1/2", "networks@2/1", "teams@3/1"}));
  EXPECT_EQ(t.skipped_long_keywords, 1u);
}

}  // namespace
}  // namespace koru::indexer
