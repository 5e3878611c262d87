// Query evaluation on textbases written by the indexer: boolean operators
// and groups evaluated strictly from left to right, field prefixes, words
// missing from the dictionary, checked against a brute-force evaluation of
// the same queries over the generated texts.
#include "evaluate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dict_tables.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

// The scratch and spill files stay in the folder of the first start-up of
// the process, so it must outlive every test.
const std::string& scratch_folder() {
  // A function-local static is built on the first call and destroyed only at process exit, so
  // every call returns the same folder for the whole run.
  static const koru::testing::TempDir dir;
  static const std::string path = dir.str();
  return path;
}

using koru::indexer::Corpus;
using koru::indexer::TextBuilder;
using Texts = std::set<std::uint32_t>;

constexpr int kTitle = 1, kBody = 2;
const char* const kWords[] = {"cat", "dog", "mouse", "bird", "fish", "frog", "newt"};

// Builds TEXTS texts from SEED, each with a title of 0 to 2 words and a body of 0 to 5 words drawn
// from kWords. A fixed seed always gives the same corpus, and the word yak never occurs in it.
Corpus random_corpus(unsigned seed, int texts) {
  Corpus c;
  c.name = "EVAL";
  c.fields.define(kTitle, {true, 0, "Title", "title", {}});
  c.fields.define(kBody, {true, 0, "Body", "body", {}});
  std::mt19937 rng(seed);
  for (int t = 0; t < texts; ++t) {
    TextBuilder b(c.fields);
    for (int field : {kTitle, kBody}) {
      std::string run;
      const int n = static_cast<int>(rng() % (field == kTitle ? 3 : 6));
      for (int i = 0; i < n; ++i) run += std::string(kWords[rng() % 7]) + " ";
      b.add_text(field, run);
    }
    c.texts.push_back(b.finish());
  }
  return c;
}

class Evaluate : public ::testing::Test {
 protected:
  // Writes C as a complete textbase under dir_/tb and points the environment variable named after
  // the corpus at the shared scratch folder. It then starts the engine on the textbase's
  // definition file; it must run before search(), and TearDown undoes both the engine and the
  // variable.
  void open(const Corpus& c) {
    corpus_ = c;
    ::setenv(c.name.c_str(), scratch_folder().c_str(), 1);
    auto writers = koru::indexer::complete_textbase_writers();
    const auto r = koru::indexer::write_textbase(c, (dir_.path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string def =
        (dir_.path() / "tb" / koru::indexer::definition_file_name(c)).string();
    velt::dict_unload_tables();  // an earlier test's word list is not this one's
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(def.c_str(), &none, (dir_.str() + "/tb/").c_str()));
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv(corpus_.name.c_str());
  }

  // Runs QUERY on textbase 1 with FIELD as the default for unprefixed words and collects the text
  // numbers into a set, so order and repeats in the list do not matter when compared with the
  // expected sets.
  Texts search(const std::string& query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return out;
  }

  // Texts holding WORD in FIELD (0: any field), straight from the corpus.
  Texts has(const std::string& word, int field = 0) const {
    // Texts are numbered from 1, text t being corpus_.texts[t - 1]; a word counts only when its
    // form equals WORD exactly.
    Texts out;
    for (std::uint32_t t = 1; t <= corpus_.text_count(); ++t)
      for (const auto& w : corpus_.texts[t - 1].words)
        if (corpus_.texts[t - 1].form(w) == word && (field == 0 || w.field == field)) out.insert(t);
    return out;
  }

  koru::testing::TempDir dir_;
  Corpus corpus_;
};

Texts op_and(const Texts& a, const Texts& b) {
  Texts r;
  for (auto t : a)
    if (b.count(t)) r.insert(t);
  return r;
}
Texts op_or(Texts a, const Texts& b) {
  a.insert(b.begin(), b.end());
  return a;
}
// Removes B from A; with an empty A, as a leading NOT leaves it, the result stays empty whatever B
// holds.
Texts op_not(Texts a, const Texts& b) {
  for (auto t : b) a.erase(t);
  return a;
}

// A random query with its expected texts, evaluated left to right.
struct Generated {
  std::string text;
  Texts texts;
};

// Builds random query text and, alongside it, the texts it should find. Each term is folded into
// the running set as soon as it is read, which is the left-to-right rule with no precedence.
class QueryGenerator {
 public:
  QueryGenerator(unsigned seed, std::function<Texts(const std::string&, int)> has)
      : rng_(seed), has_(std::move(has)) {}

  Generated expression(int depth) {
    Generated g;
    // One to four terms; a later term with op 0 (words side by side) is folded as AND, and cat or
    // dog and mouse folds to (cat OR dog) AND mouse.
    const int terms = 1 + static_cast<int>(rng_() % 4);
    for (int i = 0; i < terms; ++i) {
      int op = i == 0 ? 0 : static_cast<int>(rng_() % 4);  // 0 side by side, 1 and, 2 or, 3 not
      if (i == 0 && rng_() % 8 == 0) op = 3;  // a leading NOT empties the result
      static const char* const names[] = {"", "and ", "or ", "not "};
      g.text += names[op];
      const Generated t = term(depth);
      g.text += t.text + " ";
      if (i == 0 && op == 0) g.texts = t.texts;
      else if (op == 0 || op == 1) g.texts = op_and(g.texts, t.texts);
      else if (op == 2) g.texts = op_or(g.texts, t.texts);
      else g.texts = op_not(g.texts, t.texts);
    }
    return g;
  }

 private:
  Generated term(int depth) {
    const unsigned kind = rng_() % 10;
    // Two terms in ten become a parenthesized subexpression, but only while depth is below 2,
    // which bounds the nesting.
    if (kind < 2 && depth < 2) {
      Generated inner = expression(depth + 1);
      return {"(" + inner.text + ")", inner.texts};
    }
    // One word in twelve is yak, which no corpus holds, so has_ finds no texts for it; the title:
    // and BODY: prefixes differ in case, so field names must match regardless of case.
    const std::string word = rng_() % 12 == 0 ? "yak" : kWords[rng_() % 7];
    if (kind == 2) return {"title:" + word, has_(word, kTitle)};
    if (kind == 3) return {"BODY:" + word, has_(word, kBody)};
    return {word, has_(word, 0)};
  }

  std::mt19937 rng_;
  std::function<Texts(const std::string&, int)> has_;
};

TEST_F(Evaluate, LeftToRightWithoutPrecedence) {
  open(random_corpus(11, 40));
  const Texts cat = has("cat"), dog = has("dog"), mouse = has("mouse");
  ASSERT_FALSE(cat.empty());
  ASSERT_FALSE(op_and(cat, dog).empty()) << "the corpus must make AND show";
  EXPECT_EQ(search("cat dog"), op_and(cat, dog));
  EXPECT_EQ(search("cat and dog"), search("cat dog"));
  EXPECT_EQ(search("cat or dog and mouse"), op_and(op_or(cat, dog), mouse));
  EXPECT_EQ(search("cat or dog not mouse"), op_not(op_or(cat, dog), mouse));
  EXPECT_EQ(search("cat or (dog and mouse)"), op_or(cat, op_and(dog, mouse)));
  // The NOT replaces the OR here: dog is taken out of cat and nothing is added.
  EXPECT_EQ(search("cat or not dog"), op_not(cat, dog));
  EXPECT_EQ(search("not dog"), Texts{});
  // The leading NOT leaves an empty set, and OR then adds cat to it.
  EXPECT_EQ(search("not dog or cat"), cat);
  EXPECT_EQ(search("cat and"), cat) << "a trailing AND is accepted";
}

TEST_F(Evaluate, MissingWordsAndFields) {
  open(random_corpus(12, 30));
  const Texts cat = has("cat");
  // Here VELT_search gives 0 rather than a list.
  EXPECT_EQ(0, VELT_search(1, "yak", 0)) << "a word not in the dictionary finds nothing";
  EXPECT_EQ(search("cat and yak"), Texts{});
  EXPECT_EQ(search("cat or yak"), cat);
  EXPECT_EQ(search("Title:cat"), has("cat", kTitle));
  EXPECT_EQ(search("cat", kBody), has("cat", kBody)) << "the default field";
  EXPECT_EQ(search("title:cat body:cat"), op_and(has("cat", kTitle), has("cat", kBody)));
  EXPECT_EQ(search("nofield:cat"), Texts{}) << "an unknown name is part of the word";
}

TEST_F(Evaluate, RandomQueriesMatchBruteForce) {
  open(random_corpus(13, 60));
  // The expected sets come from has() on this test's corpus, which open() has just stored.
  QueryGenerator gen(99, [this](const std::string& w, int f) { return has(w, f); });
  int nonempty = 0;
  for (int i = 0; i < 300; ++i) {
    const Generated g = gen.expression(0);
    EXPECT_EQ(search(g.text), g.texts) << g.text;
    nonempty += g.texts.empty() ? 0 : 1;
  }
  EXPECT_GT(nonempty, 100) << "the generator must give queries that find something";
}

TEST_F(Evaluate, NodeListKeptOnlyWithAResult) {
  open(random_corpus(14, 20));
  velt::QueryNode* list = nullptr;
  velt::Bitmap* found = velt::search_evaluate("cat or dog", 0, &list);
  ASSERT_NE(found, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, velt::kNodeWord);
  // The bitmap and the node list both belong to the caller and are freed separately.
  velt::node_list_free(list);
  velt::bitmap_free(found);

  // A non-null sentinel shows that search_evaluate writes nullptr itself rather than leaving the
  // pointer untouched.
  list = reinterpret_cast<velt::QueryNode*>(1);
  EXPECT_EQ(velt::search_evaluate("yak", 0, &list), nullptr);
  EXPECT_EQ(list, nullptr) << "no list is handed over for a result of none";

  std::string bad = "cat or";
  // kBitmapIgnored acts as a sentinel too: a query error must leave result set to nullptr.
  velt::Bitmap* result = velt::kBitmapIgnored;
  const velt::QueryCheck check = velt::search_query(bad, 0, &result, &list);
  EXPECT_EQ(check.code, velt::kErrEndsWithOr);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
