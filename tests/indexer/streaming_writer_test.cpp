// The streamed build against the corpus writer: for the same texts, every
// file of the textbase must be the same bytes, whether the words are spilled
// in one run or in hundreds, whether the inverted index fits WORDTEXT or
// needs sub-files; and a build that fails leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "koru/indexer/document_reading.h"
#include "koru/indexer/index_definition.h"
#include "koru/indexer/streaming_textbase_writer.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "chartable.h"
#include "temp_dir.h"

namespace koru::indexer {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> files_below(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    files[fs::relative(e.path(), root).string()] = testing::read_file(e.path());
  }
  return files;
}

void expect_same_files(const fs::path& expected, const fs::path& actual) {
  const auto want = files_below(expected), got = files_below(actual);
  std::vector<std::string> want_names, got_names;
  for (const auto& [name, bytes] : want) want_names.push_back(name);
  for (const auto& [name, bytes] : got) got_names.push_back(name);
  ASSERT_EQ(want_names, got_names);
  for (const auto& [name, bytes] : want) {
    const std::string& other = got.at(name);
    if (bytes == other) continue;
    const auto diff = std::mismatch(bytes.begin(), bytes.end(), other.begin(), other.end());
    ADD_FAILURE() << name << ": " << bytes.size() << " bytes expected, " << other.size() << " written; first difference at "
                  << (diff.first - bytes.begin());
  }
}

constexpr int kTitle = 1, kKeywords = 2, kPages = 3, kDate = 4, kAbstract = 5, kQuiet = 6;

// Texts that reach every family of files and their corners: several fields,
// a field indexed under others too, a no-index field, pages and dates, forms
// repeated and positions out of order (texts made by hand), positions past
// 65,535, a word in every text (long chains), texts without words, entries
// too long for their group, titles spread over many runs, and enough texts
// for two text files and many unit groups.
Corpus varied_corpus(std::uint32_t texts) {
  Corpus c;
  c.name = "VARIED";
  c.fields.define(kTitle, {true, velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kKeywords, {true, velt::kRulePrefix, "Keywords", "kw", {}});
  c.fields.define(kPages, {true, 0, "Pages", "pages", {}});
  c.fields.define(kDate, {true, 0, "Date", "date", {}});
  FieldDef abstract{true, velt::kRuleWildcard, "Abstract", "abs", {}};
  abstract.also_index.set(kTitle);
  c.fields.define(kAbstract, abstract);
  c.fields.define(kQuiet, {true, velt::kRuleNoIndex, "Quiet", "quiet", {}});
  c.fields.set_role(velt::kRolePage, kPages);
  c.fields.set_role(velt::kRoleDate, kDate);
  TextBuilder b(c.fields);
  for (std::uint32_t t = 1; t <= texts; ++t) {
    if (t % 97 == 0) {  // no words at all
      c.texts.push_back(b.finish());
      continue;
    }
    b.set_title("Paper " + std::to_string(t) + (t % 5 == 0 ? std::string(300, 'T') : ""));
    b.set_entry(t % 11 == 0 ? std::string(900, static_cast<char>('a' + t % 26)) : "entry " + std::to_string(t % 40));
    b.add_text(kTitle, "Paper t" + std::to_string(t) + " common");
    b.add_text(kKeywords, t % 2 ? "retrieval" : "indexing");
    b.add_text(kAbstract, "abstract words w" + std::to_string(t % 17) + " common");
    b.end_sentence();
    b.add_text(kQuiet, "quietly unindexed");
    b.add_text(0, "body common word" + std::to_string(t % 300) + " x" + std::to_string(t));
    b.end_sentence();
    b.end_paragraph();
    b.add_page(10 * t);
    b.add_page(10 * t + 1);
    b.set_date(1998, 3, static_cast<int>(t % 28 + 1));
    b.set_stored("<p>Paper " + std::to_string(t) + "</p>" + std::string(t % 700, 's'));
    Text text = b.finish();
    if (t % 13 == 0) {
      // By hand: a form of its own a word, out of order, twice at a place,
      // and far past the positions the index keeps.
      text.add_word("common", 70000);
      text.add_word("handmade", 5, kAbstract);
      text.add_word("handmade", 2);
      text.add_word("handmade", 2);
      text.add_word("far", 65535);
      text.add_word("far", 65536);
      text.position_count = 70001;
    }
    c.texts.push_back(std::move(text));
  }
  return c;
}

TextbaseFilesOptions fixed_options() {
  TextbaseFilesOptions o;
  o.index_folder = "/srv/textbase";  // the configuration names it, not the build folder
  return o;
}

fs::path build_in_memory(const Corpus& c, const fs::path& where, const IndexLayout& layout) {
  auto writers = complete_textbase_writers(fixed_options());
  const BuildResult r = write_textbase(c, where.string(), writers, layout);
  EXPECT_TRUE(r.ok) << r.error;
  return where;
}

fs::path build_streamed(const Corpus& c, const fs::path& where, const IndexLayout& layout, std::size_t run_bytes,
                        std::size_t* runs = nullptr) {
  StreamingTextbaseWriter w(c.name, c.fields, where.string(), fixed_options(), layout, {}, run_bytes);
  for (const Text& t : c.texts) EXPECT_TRUE(w.add(t));
  if (runs) *runs = w.runs();
  const BuildResult r = w.finish();
  EXPECT_TRUE(r.ok) << r.error;
  return where;
}

struct Case {
  const char* name;
  std::uint32_t texts;
  bool subfiles;
  std::size_t run_bytes;
};

class StreamedBuild : public ::testing::TestWithParam<Case> {};

TEST_P(StreamedBuild, WritesTheCorpusWritersBytes) {
  const Case& k = GetParam();
  testing::TempDir dir;
  IndexLayout layout;
  if (k.subfiles) {
    layout.record_limit = 48;
    layout.page_bytes = 2048;
    layout.top_directory_limit = 4;
    layout.subfile_directory_limit = 16;
  }
  const Corpus c = varied_corpus(k.texts);
  std::size_t runs = 0;
  const fs::path a = build_in_memory(c, dir.path() / "memory", layout);
  const fs::path b = build_streamed(c, dir.path() / "streamed", layout, k.run_bytes, &runs);
  if (k.run_bytes < 4096 && k.texts > 100) {
    EXPECT_GT(runs, 10u);
  }
  if (k.subfiles) {
    EXPECT_TRUE(fs::exists(b / "INDEX" / "WRDTXT01.QRN"));
  }
  expect_same_files(a, b);
  // Nothing of the build is left beside the textbase.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

INSTANTIATE_TEST_SUITE_P(Corpora, StreamedBuild,
                         ::testing::Values(Case{"empty", 0, false, 1 << 20}, Case{"one_text", 1, false, 1 << 20},
                                           Case{"one_run", 5000, false, std::size_t{64} << 20},
                                           Case{"many_runs", 5000, false, 2048},
                                           Case{"sub_files_many_runs", 1200, true, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sample proceedings as velt index reads them: real documents, keyword
// fields, special tags, file types.
TEST(StreamedBuildOfDocuments, MatchesTheCorpusWriterOnTheSampleProceedings) {
  std::string error;
  const auto def = load_index_definition(KORU_SOURCE_DIR "/samples/index/koru98.index", error);
  ASSERT_TRUE(def) << error;
  const auto fields = load_field_set(def->fields, error);
  ASSERT_TRUE(fields) << error;
  const auto docs = find_documents(*def, KORU_SOURCE_DIR "/samples/proceedings", error);
  ASSERT_FALSE(docs.empty()) << error;
  Corpus c;
  c.name = def->name;
  c.fields = *fields;
  read_documents(*def, *fields, docs, 2, [&](std::size_t, DocumentOutcome&& o) {
    if (o.text) c.texts.push_back(std::move(*o.text));
    return true;
  });
  ASSERT_GT(c.texts.size(), 5u);
  testing::TempDir dir;
  expect_same_files(build_in_memory(c, dir.path() / "memory", {}), build_streamed(c, dir.path() / "streamed", {}, 4096));
}

// More words of one hash than its 16-bit numbers hold: the last ones are
// left out of every file alike, the positions of a left-out word included,
// even when they were already on their way to disk.
TEST(StreamedBuildOfOneHash, LeavesOutTheSameWords) {
  std::vector<std::string> forms;
  for (std::uint32_t n = 0; forms.size() < 65700; ++n) {
    std::string f;
    for (std::uint32_t m = n; f.empty() || m > 0; m /= 26) f.push_back(static_cast<char>('a' + m % 26));
    if (velt::word_hash(f) == 0) forms.push_back(f);
  }
  std::sort(forms.begin(), forms.end());
  Corpus c;
  c.name = "HASH";
  Text all;
  for (std::uint32_t i = 0; i < forms.size(); ++i) all.add_word(forms[i], i);
  all.position_count = static_cast<std::uint32_t>(forms.size());
  c.texts.push_back(std::move(all));
  for (int t = 0; t < 3; ++t) {  // the last word, left out, at 60,000 places in each
    Text many;
    for (std::uint32_t p = 0; p < 60000; ++p) many.add_word(forms.back(), p);
    many.position_count = 60000;
    c.texts.push_back(std::move(many));
  }
  testing::TempDir dir;
  expect_same_files(build_in_memory(c, dir.path() / "memory", {}), build_streamed(c, dir.path() / "streamed", {}, 1 << 16));
}

TEST(StreamedBuildFailure, LeavesNoTextbaseAndNoSpillBehind) {
  testing::TempDir dir;
  Corpus c = varied_corpus(3);
  // Unit data of one text past its 65,535 bytes.
  Text& huge = c.texts[1];
  for (std::uint32_t i = 0; i < 70000; ++i) huge.sentences.push_back({0, 2 * i, 1});
  StreamingTextbaseWriter w(c.name, c.fields, (dir.path() / "tb").string(), fixed_options(), {}, {}, 1024);
  EXPECT_TRUE(w.add(c.texts[0]));
  EXPECT_FALSE(w.add(c.texts[1]));
  EXPECT_FALSE(w.add(c.texts[2]));
  const BuildResult r = w.finish();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("65535 bytes of unit data"), std::string::npos) << r.error;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace koru::indexer
