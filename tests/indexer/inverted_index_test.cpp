// The inverted index read back as a query does: fold the word, find it in
// the word list, put the field in, look the identifier up through the top
// directory (and sub-file directory), then follow its chain entry by entry.
#include "koru/indexer/inverted_index_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "chartable.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/word_list_writer.h"
#include "layout_readers.h"

namespace koru::indexer {
namespace {

using koru::testing::dict_lookup;
using koru::testing::find_word;

using Expected = std::map<std::pair<std::string, int>, std::set<std::uint32_t>>;

// The texts of every word per field, straight from the corpus.
Expected expected_texts(const Corpus& c) {
  // Every word counts for field 0. A word with a field also counts for that field and for every
  // field set in its field's also_index. Text numbers start at 1.
  Expected out;
  for (std::uint32_t t = 1; t <= c.text_count(); ++t) {
    for (const Word& w : c.texts[t - 1].words) {
      const std::string form(c.texts[t - 1].form(w));
      out[{form, 0}].insert(t);
      if (w.field == 0) continue;
      out[{form, w.field}].insert(t);
      for (int f = 1; f < velt::kFieldCount; ++f)
        if (c.fields.field(w.field).also_index.test(static_cast<std::size_t>(f))) out[{form, f}].insert(t);
    }
  }
  return out;
}

// The members are built in declaration order, and both the word list and the inverted files are
// built from the vocabulary, so it has to stay declared first.
struct Index {
  Vocabulary vocabulary;
  WordListFiles words;
  InvertedIndexFiles files;

  Index(const Corpus& c, std::size_t record_limit, const InvertedIndexLayout& layout)
      : vocabulary(Vocabulary::build(c, record_limit)),
        words(build_word_list(vocabulary, c.fields)),
        files(build_inverted_index(vocabulary, layout)) {}

  // The query path for an already folded word.
  std::optional<koru::testing::ChainResult> search(const Corpus& c, const std::string& form, int field) const {
    const koru::testing::WordListBytes wl{words.words, words.tables, words.treenos,
                                          static_cast<std::size_t>(c.fields.wildcard_slot_count())};
    // The field is combined with the word's number to form the identifier the directories are
    // keyed by. A result of 0 is taken as a word that is not there.
    const std::uint32_t id = velt::word_with_field(static_cast<std::uint32_t>(field), find_word(wl, form).id);
    if (id == 0) return std::nullopt;
    return dict_lookup(files.top_directory, files.wordtext, files.subfiles, id);
  }
};

void expect_every_lookup(const Corpus& c, const Index& index) {
  const Expected expected = expected_texts(c);
  // kMaxField is never defined by these tests, so every lookup in it must fail.
  std::vector<int> fields = {0, velt::kMaxField};  // any field, and one nobody uses
  for (int f = 1; f < velt::kMaxField; ++f)
    if (c.fields.defined(f)) fields.push_back(f);
  std::size_t checked = 0;
  for (const VocabularyWord& w : index.vocabulary.words()) {
    for (int field : fields) {
      const std::string form(w.form);
      const auto it = expected.find({form, field});
      const auto got = index.search(c, form, field);
      // A word that the corpus never puts in this field must not be found there.
      if (it == expected.end()) {
        EXPECT_FALSE(got.has_value()) << w.form << " in field " << field;
        continue;
      }
      ASSERT_TRUE(got.has_value()) << w.form << " in field " << field;
      EXPECT_TRUE(got->ok) << w.form;
      EXPECT_EQ(got->texts, it->second) << w.form << " in field " << field;
      // The chain's own count must agree with the number of distinct texts that were reached.
      EXPECT_EQ(got->counted, static_cast<std::int64_t>(it->second.size())) << w.form;
      ++checked;
    }
  }
  // This keeps the check from passing when no pair was ever looked up.
  EXPECT_GT(checked, 0u);
}

// The three fields use the wildcard rule, no rule and the prefix rule. Keywords are also indexed
// under field 1.
FieldSet paper_fields() {
  FieldSet f;
  f.define(1, {true, velt::kRuleWildcard, "Title", "title", {}});
  f.define(2, {true, 0, "Author", "author", {}});
  FieldDef keywords{true, velt::kRulePrefix, "Keywords", "kw", {}};
  keywords.also_index.set(1);  // keywords are searchable as title words too
  f.define(3, keywords);
  return f;
}

TEST(InvertedIndex, FieldsAndAnyFieldFromTheQueryPath) {
  Corpus c;
  c.fields = paper_fields();
  TextBuilder b(c.fields);
  // Each row gives title, author and keywords, and every text also gets the same body in field 0.
  const char* rows[][3] = {
      {"Retrieval of Texts", "Ann Lee", "search"},
      {"Texts on CD", "Lee Park", "retrieval"},
      {"\xC4rger with Indexes", "Park", "search index"},
      {"", "", ""},  // an empty text still takes its number
  };
  for (auto& r : rows) {
    b.add_text(1, r[0]);
    b.add_text(2, r[1]);
    b.add_text(3, r[2]);
    b.add_text(0, "body text of the paper");
    c.texts.push_back(b.finish());
  }
  // A record limit this large keeps every page in the main file, so no sub-files are written.
  Index index(c, 4096, {});
  EXPECT_TRUE(index.files.subfiles.empty());
  expect_every_lookup(c, index);
  // The PREFIX field's words are stored with "~", as its queries ask.
  EXPECT_EQ(index.search(c, "~search", 3)->texts, (std::set<std::uint32_t>{1, 3}));
  // Under the prefix rule only the "~" form is stored, so the plain form finds nothing.
  EXPECT_FALSE(index.search(c, "search", 3).has_value());
  // The capital with an accent in text 3's title folds to plain "a". "lee" is only an author word,
  // so the title field does not find it.
  EXPECT_EQ(index.search(c, "arger", 1)->texts, (std::set<std::uint32_t>{3}));
  // The sample has no lookup of "lee" in field 1, the title field.
  EXPECT_FALSE(index.search(c, "lee", 1).has_value());
}

TEST(InvertedIndex, LongListsChainAcrossEntriesAndPages) {
  Corpus c;
  TextBuilder b(c.fields);
  // The fixed seed makes the "rare" texts the same on every run.
  std::mt19937 rng(3);
  for (int t = 1; t <= 5000; ++t) {
    std::string body = "w" + std::to_string(t % 97) + " x" + std::to_string(t % 13);
    // "common" is in every third text and in every text above 4000, a list long enough to chain
    // over more than five records under the small limit below.
    if (t % 3 == 0 || t > 4000) body += " common";
    if (rng() % 50 == 0) body += " rare";
    b.add_text(0, body);
    c.texts.push_back(b.finish());
  }
  Index index(c, 64, {1024, 2730, 2730});
  const auto common = index.search(c, "common", 0);
  ASSERT_TRUE(common.has_value());
  EXPECT_GT(common->records, 5u);
  EXPECT_TRUE(common->ok);
  // The chain is checked to start with a posting slice.
  EXPECT_EQ(common->types.front(), velt::kPostingSlice);
  // Words of the same hash keep their own entries next to a long chain.
  expect_every_lookup(c, index);

  const auto& words = index.vocabulary.words();
  const auto* word = index.vocabulary.find("common");
  ASSERT_NE(word, nullptr);
  // The numbers that "common" reserves for its chain, from number + 1 to number +
  // reserved_numbers(), must not be taken by another word of the same hash.
  for (const VocabularyWord& other : words)
    if (&other != word && other.hash == word->hash) {
      EXPECT_FALSE(other.number > word->number && other.number <= word->number + word->reserved_numbers());
    }
}

TEST(InvertedIndex, LargeVocabularyMovesPagesToSubFiles) {
  Corpus c;
  TextBuilder b(c.fields);
  for (int t = 1; t <= 400; ++t) {
    std::string body = "shared";
    // Each text adds 60 words found nowhere else, v(t*60) to v(t*60+59), giving 24000 distinct
    // words in all.
    for (int k = 0; k < 60; ++k) body += " v" + std::to_string(t * 60 + k);
    if (t % 2) body += " frequent";
    b.add_text(0, body);
    c.texts.push_back(b.finish());
  }
  Index index(c, 40, {2048, 8, 40});
  ASSERT_GT(index.files.subfiles.size(), 3u);
  // With sub-files in use, no pages stay in wordtext.
  EXPECT_TRUE(index.files.wordtext.empty());
  const auto top = koru::testing::read_directory(index.files.top_directory, 0);
  ASSERT_EQ(top.entries.size(), index.files.subfiles.size());
  for (const auto& [key, segment] : top.entries) EXPECT_EQ(segment, 0xFFFF);
  // The top directory's keys must be strictly ascending.
  for (std::size_t i = 1; i < top.entries.size(); ++i) EXPECT_LT(top.entries[i - 1].first, top.entries[i].first);
  for (const std::string& sub : index.files.subfiles) {
    const auto dir = koru::testing::read_directory(sub, 0);
    EXPECT_LE(dir.entries.size(), 40u);
    // The segment of each sub-file's first entry must be at least 1, since the pages follow the
    // directory.
    EXPECT_GE(dir.entries.front().second, 1u);  // pages after the directory
  }
  expect_every_lookup(c, index);
}

// Even with no words there is one directory entry and a page whose first 16-bit value is 0. Any
// identifier looked up in it is absent.
TEST(InvertedIndex, EmptyCorpusHasOneEmptyPage) {
  Corpus c;
  Index index(c, 4096, {});
  const auto top = koru::testing::read_directory(index.files.top_directory, 0);
  ASSERT_EQ(top.entries.size(), 1u);
  EXPECT_EQ(koru::testing::u16_at(index.files.wordtext, 0), 0u);
  EXPECT_FALSE(dict_lookup(index.files.top_directory, index.files.wordtext, {}, 12345).has_value());
}

}  // namespace
}  // namespace koru::indexer
