// WORDS, TABLES and TREENOS read back with a lookup written from the reading
// side's description: every word of the vocabulary is found with its number,
// and nothing else is.
#include "koru/indexer/word_list_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chartable.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/tokenizer.h"
#include "layout_readers.h"

namespace koru::indexer {
namespace {

using koru::testing::find_word;
using koru::testing::WordListBytes;

// Builds word-list files from small corpora and reads them back with find_word from the test
// support code, which reads WORDS, TABLES and TREENOS. Built keeps the corpus, its vocabulary and
// the three files, and bytes() joins the files with the corpus' wildcard slot count as find_word
// expects. build makes one text per group of words, builds the vocabulary with a record limit of
// 4096, then writes the word list. expect_all_found checks every vocabulary word's identifier and
// that its wildcard flag follows its length. The tests cover random words, block edges, lookalike
// bytes, per-field wildcard flags, folded forms and an empty vocabulary.
struct Built {
  Corpus corpus;
  Vocabulary vocabulary;
  WordListFiles files;
  // The slot count must come from the same fields the files were built with, or lookups read
  // wildcard flags at the wrong offsets.
  WordListBytes bytes() const {
    return {files.words, files.tables, files.treenos,
            static_cast<std::size_t>(corpus.fields.wildcard_slot_count())};
  }
};

// One text per group of words, each word in FIELD.
Built build(const std::vector<std::vector<std::string>>& texts, const FieldSet& fields, int field = 0) {
  Built b;
  b.corpus.fields = fields;
  TextBuilder tb(b.corpus.fields);
  for (const auto& words : texts) {
    for (const std::string& w : words) tb.add_text(field, w);
    b.corpus.texts.push_back(tb.finish());
  }
  b.vocabulary = Vocabulary::build(b.corpus, 4096);
  b.files = build_word_list(b.vocabulary, b.corpus.fields);
  return b;
}

void expect_all_found(const Built& b) {
  for (const VocabularyWord& w : b.vocabulary.words()) {
    const auto found = find_word(b.bytes(), w.form);
    // Each word's identifier must be word_identifier(hash, 0, number). The wildcard flag must be
    // set exactly when the word is no longer than kMaxWildcardWordLength.
    EXPECT_EQ(found.id, velt::word_identifier(w.hash, 0, w.number)) << w.form;
    EXPECT_EQ(found.wildcard, w.form.size() <= kMaxWildcardWordLength) << w.form;
  }
}

TEST(WordList, EveryWordIsFoundAndOthersAreNot) {
  // The fixed seed makes the same word set on every run.
  std::mt19937 rng(11);
  std::vector<std::vector<std::string>> texts(30);
  // The letters include five high code-page bytes. A word whose first byte is not a word character
  // is dropped.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789\xE4\xE9\xF1\xFA\xDF";
  for (int i = 0; i < 6000; ++i) {
    std::string w;
    // Word lengths range from 1 to 50 bytes.
    const std::size_t len = 1 + rng() % 50;
    for (std::size_t k = 0; k < len; ++k) w += letters[rng() % letters.size()];
    if (!velt::is_word_char(static_cast<unsigned char>(w.front()))) continue;
    texts[rng() % texts.size()].push_back(w);
  }
  Built b = build(texts, FieldSet{});
  ASSERT_GT(b.vocabulary.words().size(), 5000u);
  // This is the same total of 43400 bytes that an empty vocabulary gives, so the size of TABLES
  // does not depend on the words.
  EXPECT_EQ(b.files.tables.size(), 12400u + 31000u);
  EXPECT_EQ(b.files.words.size() % kWordBlockBytes, 0u);
  expect_all_found(b);
  // Each absent word is checked only if the random vocabulary does not happen to contain it.
  for (const char* absent : {"zz9", "qqqqqqqqqqqqqqqqqqqqq", "0", "\xFA\xFA", "a", "absent"})
    if (!b.vocabulary.find(absent)) {
      EXPECT_EQ(find_word(b.bytes(), absent).id, 0u) << absent;
    }
  // A 51-byte word is longer than any stored word, so it must not be found.
  EXPECT_EQ(find_word(b.bytes(), std::string(51, 'a')).id, 0u);
}

TEST(WordList, BlockEdgesOfEveryLength) {
  // Exactly full plain blocks (32-byte words: 64 a block), wildcard blocks
  // filled to R and R + 1, digit-only words (searched from the first bucket)
  // and a 20-byte against a 21-byte word.
  std::vector<std::string> words;
  // Pads the decimal form of i with leading 'z' to exactly len bytes. For example, numbered(5, 42)
  // gives "zzz42".
  auto numbered = [](std::size_t len, int i) {
    std::string w = std::to_string(i);
    return std::string(len - w.size(), 'z') + w;
  };
  for (int i = 0; i < 128; ++i) words.push_back(numbered(32, i));
  // r5 five-byte words fill a wildcard block exactly, and r7 + 1 seven-byte words overflow into a
  // second block by one record.
  const std::size_t r5 = wildcard_records_per_block(5, 0);
  for (std::size_t i = 0; i < r5; ++i) words.push_back(numbered(5, static_cast<int>(i)));
  const std::size_t r7 = wildcard_records_per_block(7, 0);
  for (std::size_t i = 0; i <= r7; ++i) words.push_back(numbered(7, static_cast<int>(i)));
  for (int i = 0; i < 100; ++i) words.push_back(std::to_string(100000 + i));
  words.push_back(std::string(20, 'k'));
  words.push_back(std::string(21, 'k'));
  Built b = build({words}, FieldSet{});
  expect_all_found(b);
  // Past the greatest bucket of a full length there is a 0 byte of its own.
  for (std::size_t len : {5u, 32u}) {
    const bool wildcard = len <= kMaxWildcardWordLength;
    // The entry read here must point at a zero byte in WORDS. That byte must lie in an earlier
    // 2048-byte unit than the first entry of the next length.
    const std::uint32_t end = koru::testing::table_entry(b.files.tables, wildcard, len, 153);
    EXPECT_EQ(b.files.words.at(end), '\0') << len;
    EXPECT_LT(end / 2048, koru::testing::table_entry(b.files.tables, wildcard, len + 1, 0) / 2048);
  }
  // The stored 32-byte words end in numbers 0 to 127, so this one, ending in 999, is absent.
  EXPECT_EQ(find_word(b.bytes(), "zzzzzzzzzzzzzzzzzzzzzzzzzzzzz999").id, 0u);
  // The 20-byte and 21-byte runs of 'k' are stored, but the 19-byte run is not.
  EXPECT_EQ(find_word(b.bytes(), std::string(19, 'k')).id, 0u);
}

TEST(WordList, LongestLengthLookupStopsBeforeTheWildcardSection) {
  // Five 10-byte words side by side in the wildcard section read like one
  // 50-byte record to a lookup that ran on that far.
  Built b = build({{"alphabetic", "bravissimo", "charmingly", "delightful", "enormously"}}, FieldSet{});
  // The first 50 bytes of the 10-byte wildcard area hold five words back to back with no zero
  // byte, as the assertion checks. Looking up those bytes as one word must still return 0.
  const std::uint32_t at = koru::testing::table_entry(b.files.tables, true, 10, 0);
  const std::string lookalike = b.files.words.substr(at, 50);
  ASSERT_EQ(lookalike.find('\0'), std::string::npos);
  EXPECT_EQ(find_word(b.bytes(), lookalike).id, 0u);
}

TEST(WordList, WildcardFlagsMarkTheFieldsAWordOccursIn) {
  FieldSet fields;
  fields.define(2, {true, velt::kRuleWildcard, "A", "", {}});
  fields.define(3, {true, 0, "B", "", {}});
  fields.define(9, {true, velt::kRuleWildcard, "C", "", {}});
  Built b;
  b.corpus.fields = fields;
  TextBuilder tb(b.corpus.fields);
  tb.add_text(2, "alpha both");
  tb.add_text(3, "gamma");
  tb.add_text(9, "both delta");
  b.corpus.texts.push_back(tb.finish());
  b.vocabulary = Vocabulary::build(b.corpus, 4096);
  b.files = build_word_list(b.vocabulary, b.corpus.fields);
  // Only fields 2 and 9 have the wildcard rule, so there are two slots. The cases show that slot 1
  // follows field 2 and slot 2 follows field 9.
  ASSERT_EQ(b.bytes().slots, 2u);
  struct Case {
    const char* word;
    bool slot1, slot2;
  };
  for (const Case& c : {Case{"alpha", true, false}, Case{"both", true, true}, Case{"gamma", false, false},
                        Case{"delta", false, true}}) {
    const auto found = find_word(b.bytes(), c.word);
    ASSERT_NE(found.id, 0u) << c.word;
    EXPECT_EQ(koru::testing::wildcard_flag(b.bytes(), found, std::string(c.word).size(), 1), c.slot1) << c.word;
    EXPECT_EQ(koru::testing::wildcard_flag(b.bytes(), found, std::string(c.word).size(), 2), c.slot2) << c.word;
  }
}

TEST(WordList, FoldedFormsAreWhatTheQueryLooksUp) {
  // The literals are split so that the hex escapes stop at \xDC and \xDF instead of running on
  // into the hex digits B, E and e.
  Built b = build({{"\xC4rger \xE4rger \xDC" "BER Stra\xDF" "e"}}, FieldSet{});
  // Each query is folded with fold_bytes before lookup, just as the stored words were.
  for (const char* q : {"arger", "\xE4rger", "uber", "stra\xDF" "e"})
    EXPECT_NE(find_word(b.bytes(), velt::fold_bytes(q)).id, 0u) << q;
  EXPECT_EQ(find_word(b.bytes(), "\xC4rger").id, 0u);  // never stored unfolded
}

TEST(WordList, EmptyVocabularyStillHasEveryLength) {
  Built b = build({}, FieldSet{});
  // Even with no words, TABLES keeps its fixed size, WORDS keeps (50 + 1 + 20) blocks, and TREENOS
  // is empty.
  EXPECT_EQ(b.files.tables.size(), 43400u);
  EXPECT_EQ(b.files.words.size(), (50u + 1u + 20u) * kWordBlockBytes);
  EXPECT_TRUE(b.files.treenos.empty());
  EXPECT_EQ(find_word(b.bytes(), "anything").id, 0u);
}

}  // namespace
}  // namespace koru::indexer
