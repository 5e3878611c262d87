// Writing a whole textbase folder: names the engine's file layer finds,
// staging renamed into place, and failures that leave the older textbase.
#include "koru/indexer/textbase_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/text_builder.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "layout_readers.h"
#include "temp_dir.h"

namespace koru::indexer {
namespace {

namespace fs = std::filesystem;

// Checks write_textbase as a whole: the default writers put component files where the engine's
// file layer resolves them, sub-files are numbered from 00, and no staging folder remains beside
// the destination. A failed build must leave the textbase written earlier unchanged. Two test
// writers are added to the default set. FailingWriter writes part of a file and then throws, and
// PreloadProbe runs last and copies section C from the build context. small_corpus gives each text
// title words in field 1, body words in field 0 and a page number in numeric field 3.
Corpus small_corpus(int texts = 3) {
  Corpus c;
  c.name = "PAPERS";
  c.fields.define(1, {true, velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(3, {true, velt::kRuleNumField, "Pages", "", {}});
  c.fields.set_role(velt::kRolePage, 3);
  TextBuilder b(c.fields);
  for (int t = 1; t <= texts; ++t) {
    b.add_text(1, "Paper number " + std::to_string(t));
    b.add_text(0, "Some body text.");
    b.add_page(static_cast<std::uint32_t>(t));
    c.texts.push_back(b.finish());
  }
  return c;
}

// Counts the entries in the parent folder other than dir itself. Each test's temporary folder
// holds only the destination, so any staging folder left behind makes the count nonzero.
std::size_t siblings(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir.parent_path())) n += e.path() != dir;
  return n;
}

// Gives up halfway, as a writer meeting a format limit does.
class FailingWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "failing"; }
  void write(BuildContext&, TextbaseOutput& out) override {
    // This writes into the text component before throwing. The failure test then checks that
    // TEXT0000.QRN never reaches the destination.
    out.write(velt::kCompText, 0, "partial");
    throw IndexError("format limit");
  }
};

// Records what the writers before it left for the start-up tables.
class PreloadProbe : public ComponentWriter {
 public:
  // The probe does not own this string, which must outlive the write_textbase call.
  std::string* section_c;
  explicit PreloadProbe(std::string* c) : section_c(c) {}
  std::string_view name() const override { return "probe"; }
  // The section is filled by the inverted index's writer, which may run on
  // the other thread until the last writers start.
  bool runs_last() const override { return true; }
  // Section C is copied at the moment this writer runs, which is after the writers that run_last
  // does not hold back.
  void write(BuildContext& ctx, TextbaseOutput&) override { *section_c = ctx.preload.c; }
};

TEST(TextbaseWriter, WritesTheComponentFilesWhereTheFileLayerLooks) {
  koru::testing::TempDir tmp;
  const fs::path dest = tmp.path() / "base";
  auto writers = default_writers();
  std::string section_c;
  writers.push_back(std::make_unique<PreloadProbe>(&section_c));
  const Corpus c = small_corpus();
  BuildResult r = write_textbase(c, dest.string(), writers);
  ASSERT_TRUE(r.ok) << r.error;
  for (const char* group : {"WORDS", "INDEX", "TEXT", "PRELOAD", "GRAPHICS"})
    EXPECT_TRUE(fs::is_directory(dest / group)) << group;
  EXPECT_EQ(siblings(dest), 0u) << "no staging folder left behind";

  // The file layer is pointed at the destination in internal path form, with a trailing slash.
  // Each component key is then resolved back to a native path, with 3 as the number of the corpus'
  // numeric field.
  velt::files_set_location(koru::platform::to_internal(dest.string() + "/"));
  for (auto [component, number] : {std::pair{velt::kCompWords, 0u}, {velt::kCompTables, 0u},
                                   {velt::kCompTreeNos, 0u}, {velt::kCompWordText, 0u},
                                   {velt::kCompNumb, 3u}}) {
    auto native = koru::platform::to_native(velt::component_path(velt::component_key(component, number)));
    ASSERT_TRUE(native.has_value());
    EXPECT_TRUE(koru::platform::file_exists(*native)) << *native;
  }
  EXPECT_EQ(fs::file_size(dest / "INDEX" / "TABLES.QRN"), 43400u);
  // For this three-text corpus, the top directory at offset 0 of section C has a single entry, and
  // that entry's value is 0.
  const auto top = koru::testing::read_directory(section_c, 0);
  EXPECT_EQ(top.entries.size(), 1u);
  EXPECT_EQ(top.entries[0].second, 0u);
}

TEST(TextbaseWriter, SubFilesAreNumberedFromZero) {
  koru::testing::TempDir tmp;
  const fs::path dest = tmp.path() / "big";
  // Starting from an empty corpus with the same fields, 200 texts of 50 distinct words each are
  // added, w0 to w9999.
  Corpus c = small_corpus(0);
  TextBuilder b(c.fields);
  for (int t = 0; t < 200; ++t) {
    std::string body;
    for (int k = 0; k < 50; ++k) body += " w" + std::to_string(t * 50 + k);
    b.add_text(0, body);
    c.texts.push_back(b.finish());
  }
  // A small page size, record limit and directory limits push the word-text index into more than
  // one sub-file, and the test expects both WRDTXT00 and WRDTXT01.
  IndexLayout layout;
  layout.page_bytes = 2048;
  layout.record_limit = 512;
  layout.top_directory_limit = 2;
  layout.subfile_directory_limit = 20;
  BuildResult r = write_textbase(c, dest.string(), layout);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::exists(dest / "INDEX" / "WRDTXT00.QRN"));
  EXPECT_TRUE(fs::exists(dest / "INDEX" / "WRDTXT01.QRN"));
}

TEST(TextbaseWriter, AFailedBuildLeavesTheOlderTextbase) {
  koru::testing::TempDir tmp;
  const fs::path dest = tmp.path() / "base";
  // This first build, with 2 texts, is the older textbase that the failed builds must leave in
  // place.
  ASSERT_TRUE(write_textbase(small_corpus(2), dest.string()).ok);
  const std::string old_words = koru::testing::read_file(dest / "INDEX" / "WORDS.QRN");

  auto writers = default_writers();
  writers.push_back(std::make_unique<FailingWriter>());
  BuildResult r = write_textbase(small_corpus(5), dest.string(), writers);
  EXPECT_FALSE(r.ok);
  // The error message begins with the name of the failing writer.
  EXPECT_NE(r.error.find("failing: format limit"), std::string::npos) << r.error;
  EXPECT_EQ(koru::testing::read_file(dest / "INDEX" / "WORDS.QRN"), old_words);
  // The earlier build left no TEXT0000.QRN, so its absence shows that the failing writer's partial
  // file was not moved into place.
  EXPECT_FALSE(fs::exists(dest / "TEXT" / "TEXT0000.QRN"));
  EXPECT_EQ(siblings(dest), 0u);

  IndexLayout bad;
  bad.record_limit = 20000;  // a record could not fit its page
  EXPECT_FALSE(write_textbase(small_corpus(5), dest.string(), bad).ok);
  EXPECT_EQ(koru::testing::read_file(dest / "INDEX" / "WORDS.QRN"), old_words);

  // A successful rebuild replaces it.
  ASSERT_TRUE(write_textbase(small_corpus(5), dest.string()).ok);
  EXPECT_NE(koru::testing::read_file(dest / "INDEX" / "WORDS.QRN"), old_words);
  EXPECT_EQ(siblings(dest), 0u);
}

TEST(TextbaseWriter, BadDocumentsAreIndexedWithinTheLimits) {
  koru::testing::TempDir tmp;
  Corpus c = small_corpus(1);
  TextBuilder b(c.fields);
  // This fills 3 MiB with bytes that vary by position, standing for binary content within a
  // document.
  std::string binary(3 << 20, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 2654435761u) >> 13);
  b.add_text(0, binary);
  c.texts.push_back(b.finish());
  // Calling finish again with nothing added gives an empty text.
  c.texts.push_back(b.finish());  // empty
  // The 5000-byte and 51-byte words are skipped as too long and "ok" is kept. As text 4, counting
  // from 1, the last message must report the two skipped words.
  b.add_text(0, std::string(5000, 'a') + " " + std::string(51, 'b') + " ok");
  c.texts.push_back(b.finish());
  std::vector<std::string> messages;
  BuildResult r = write_textbase(c, (tmp.path() / "odd").string(), IndexLayout{},
                                 [&](std::string_view m) { messages.emplace_back(m); });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(c.texts.back().skipped_long_words, 2u);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("text 4: 2 words longer than 50 bytes"), std::string::npos) << messages.back();
}

TEST(TextbaseWriter, RefusesANameTheFileLayerCannotUse) {
  koru::testing::TempDir tmp;
  // Both an empty name and a nine-character name are refused before the folder x is created.
  for (const char* name : {"", "NINECHARS"}) {
    Corpus c = small_corpus(1);
    c.name = name;
    EXPECT_FALSE(write_textbase(c, (tmp.path() / "x").string()).ok) << name;
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "x"));
}

}  // namespace
}  // namespace koru::indexer
