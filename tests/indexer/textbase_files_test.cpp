// A whole textbase written by the textbase writer with the text-side writers,
// then started by the engine: the PRELOAD header must match the definition
// file written beside it, the sections must hold the directories the other
// writers made, and the definition, index configuration, document list and
// copied files must read back as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "definition.h"
#include "engine_state.h"
#include "handles.h"
#include "koru/indexer/document_list_writer.h"
#include "koru/indexer/inverted_index_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/stored_text.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/title_writer.h"
#include "koru/platform/profile.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

using koru::testing::TempDir;
using koru::testing::read_file;

// Writes a sample corpus as a complete textbase through the writers from
// complete_textbase_writers, then starts the engine on the definition file written into the folder
// and checks what the engine reads back. Each test follows the same order: build a corpus, call
// write, then call engine_init on the written definition. The fixture points the BOOKS variable at
// a scratch folder and clears the report counts before each test, and shuts the engine down after
// it. The tests compare the preloaded sections with the directories that the builders return when
// called directly. They read texts, titles, entries and hit marks through the engine's query
// calls, read the index configuration and the document list as files, and check that refused
// corpora leave no folder behind.
FieldSet sample_fields() {
  FieldSet f;
  FieldMask body_also;
  // Field 2 passes this mask, with field 5 set, as its last member, and the first test expects it
  // back as also_index after the engine has read the definition.
  body_also.set(5);
  f.define(1, {true, velt::kRuleWildcard | velt::kRuleProximity, "Title", "title", {}});
  // The name keeps its leading and trailing spaces, because the first test reads FIELD2's NAME
  // straight from the definition file and expects them unchanged.
  f.define(2, {true, velt::kRuleWildcard, " Body text ", "", body_also});
  f.define(3, {true, velt::kRuleNumField, "Page", "", {}});
  f.define(5, {true, 0, "Everything", "all", {}});
  f.define(9, {true, velt::kRuleNoIndex, "Date", "", {}});
  // The title, page and date roles go to fields 1, 3 and 9, and the first test compares every role
  // after the engine reads the definition. Giving field 1 a second role is one of the refused
  // cases.
  f.set_role(velt::kRoleTitle, 1);
  f.set_role(velt::kRolePage, 3);
  f.set_role(velt::kRoleDate, 9);
  return f;
}

// Makes texts numbered from 1 to texts, each with a source path, a title, an entry, stored HTML
// and words in fields 1 and 2, so every text contains "paper". For example, text 3 gets the title
// "Paper number 3" and the entry "Vol. 1, p. 3". With texts equal to 0 the corpus has no texts.
Corpus sample_corpus(std::size_t texts) {
  Corpus c;
  c.name = "BOOKS";
  c.fields = sample_fields();
  for (std::size_t i = 1; i <= texts; ++i) {
    TextBuilder b(c.fields);
    b.set_source("/srv/papers/p" + std::to_string(i) + ".html");
    b.set_title("Paper number " + std::to_string(i));
    b.set_entry("Vol. 1, p. " + std::to_string(i));
    b.set_stored("<html><title>Paper " + std::to_string(i) + "</title><p>Words of paper " +
                 std::to_string(i) + ".</p></html>");
    b.add_text(1, "Paper number " + std::to_string(i));
    b.add_text(2, "Words of paper " + std::to_string(i) + ". Proximity matters.");
    c.texts.push_back(b.finish());
  }
  return c;
}

// Copies a preloaded section out of its handle and releases the handle. It returns "<absent>" when
// the handle is 0, so a section that no writer filled is told apart from an empty one.
std::string section_bytes(int section) {
  const velt::Handle h = velt::preload_section(section);
  if (h == 0) return "<absent>";
  const auto* p = static_cast<const char*>(velt::handle_access(h));
  std::string out(p, velt::handle_size(h));
  velt::handle_release_ptr(h);
  return out;
}

class TextbaseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("BOOKS", (dir_.path() / "scratch").c_str(), 1);
    velt::report_reset();
  }
  void TearDown() override {
    // This runs even when a test failed an ASSERT before engine_init or never started the engine.
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("BOOKS");
  }
  // The writer set is built again from the options on every call, and the textbase is always
  // written to base_.
  BuildResult write(const Corpus& c, TextbaseFilesOptions options = {}) {
    auto writers = complete_textbase_writers(std::move(options));
    return write_textbase(c, base_.string(), writers);
  }
  std::string base_file(const std::string& name) const { return (base_ / name).string(); }

  TempDir dir_;
  // This member is declared after dir_, so dir_ is already constructed when its path is used here.
  std::filesystem::path base_ = dir_.path() / "tb";
};

TEST_F(TextbaseFiles, EngineStartsOnTheWrittenTextbase) {
  const Corpus c = sample_corpus(40);
  const BuildResult r = write(c);
  ASSERT_TRUE(r.ok) << r.error;

  const std::string definition = base_file(definition_file_name(c));
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  // The base folder is passed with a trailing "/", and engine_init returns 1 when start-up
  // succeeds.
  ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (base_.string() + "/").c_str()));
  EXPECT_EQ(0, velt::report_counts().textbase_errors);
  EXPECT_EQ(0, velt::report_counts().file_errors);
  EXPECT_EQ(0, velt::report_counts().fatals);
  EXPECT_EQ(40u, velt::text_count());

  // The vocabulary and the inverted index are rebuilt here with the default layout, and the top
  // directory must equal section C byte for byte. The titles directory must likewise equal section
  // D.
  const Vocabulary v = Vocabulary::build(c, IndexLayout{}.record_limit);
  EXPECT_EQ(build_inverted_index(v, IndexLayout{}.inverted()).top_directory, section_bytes(velt::kSectionC));
  EXPECT_EQ(build_titles(c).directory, section_bytes(velt::kSectionD));
  // None of the writers fills sections A, B or E, so each must read as absent.
  for (int s : {velt::kSectionA, velt::kSectionB, velt::kSectionE}) EXPECT_EQ("<absent>", section_bytes(s));

  // The definition as the engine read it holds the corpus' fields and roles.
  const FieldSet read = FieldSet::from_engine_definition();
  // Fields 1 to kMaxField are checked, including the undefined ones, so an extra field in what the
  // engine read also fails the test.
  for (int n = 1; n <= velt::kMaxField; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(c.fields.defined(n), read.defined(n));
    EXPECT_EQ(c.fields.field(n).rules, read.field(n).rules);
    EXPECT_EQ(c.fields.field(n).search_name, read.field(n).search_name);
    EXPECT_EQ(c.fields.field(n).also_index, read.field(n).also_index);
  }
  for (int role = 0; role < velt::kRoleCount; ++role)
    EXPECT_EQ(c.fields.role_field(static_cast<velt::SpecialRole>(role)),
              read.role_field(static_cast<velt::SpecialRole>(role)));
  EXPECT_EQ("BOOKS", velt::textbase_name());
  EXPECT_TRUE(velt::full_text());
  EXPECT_EQ(" Body text ", platform::profile_string(definition, "FIELD2", "NAME", ""));

  // Every text-side component is in place.
  for (const char* f : {"TEXT/TEXT0000.QRN", "TEXT/HEADER.QRN", "TEXT/ENTRY000.QRN",
                        "INDEX/ENTRYKEY.QRN", "INDEX/ADDRESS.QRN", "INDEX/LOCATION.QRN", "INDEX/SNTCHEAD.QRN",
                        "INDEX/SENTENCE.QRN", "INDEX/PARGHEAD.QRN", "INDEX/PARAG.QRN", "PRELOAD/PRELOAD.QRN"})
    EXPECT_TRUE(std::filesystem::is_regular_file(base_ / f)) << f;
}

TEST_F(TextbaseFiles, TextsTitlesAndEntriesReadBackByTheEngine) {
  // The texts checked below include 4095, 4096 and 4097, on either side of 4096, and 4100, the
  // last text.
  Corpus c = sample_corpus(4100);
  std::string long_text;
  // Paragraphs with distinct class attributes are added until the text reaches at least 150000
  // bytes. Text 1 stores this text and must span at least three pages.
  for (int i = 0; long_text.size() < 150000; ++i) long_text += "<p class=\"n" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + "</p>\n";
  c.texts[0].stored = long_text;
  // Titles are compared only up to their first 126 characters, so this 200-byte title must come
  // back cut short.
  c.texts[1].title = std::string(200, 'L');
  // Text 4096 loses its entry, so VELT_getentry must return 0 for it, while it returns 1 for every
  // other checked text.
  c.texts[4095].entry = "";
  const BuildResult r = write(c);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string definition = base_file(definition_file_name(c));
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (base_.string() + "/").c_str()));

  // Every text contains "paper", so all 4100 texts are found. This search passes field 0, while
  // the hit-marking test passes 2 to search the body field only.
  const VELT_RESULTLIST all = VELT_search(1, "paper", 0);
  ASSERT_EQ(4100, VELT_countresults(all));
  for (std::uint32_t t : {1u, 2u, 3u, 4095u, 4096u, 4097u, 4100u}) {
    SCOPED_TRACE(t);
    VELT_TEXT text = VELT_text_load(1, t, all);
    ASSERT_NE(nullptr, text);
    const std::int32_t pages = VELT_text_getpagecount(text);
    std::string read;
    // The raw text of every page, joined in order, must give back the stored bytes exactly. The
    // sizes are compared first, so a mismatch reports two lengths before it reports the whole
    // strings.
    for (std::int32_t p = 0; p < pages; ++p) read += VELT_text_getrawtext(text, p);
    EXPECT_EQ(c.texts[t - 1].stored.size(), read.size());
    EXPECT_TRUE(c.texts[t - 1].stored == read);
    if (t == 1) {
      EXPECT_GE(pages, 3);
    }
    VELT_text_discard(text);

    char buffer[1024];
    const std::string title = c.texts[t - 1].title.substr(0, 126);
    // Titles and entries are looked up by position in the result list, starting at 0, while
    // VELT_text_load takes the text number t, starting at 1.
    ASSERT_EQ(1, VELT_gettitle(all, static_cast<std::int32_t>(t - 1), buffer, sizeof buffer));
    EXPECT_EQ(title, buffer);
    const bool has_entry = !c.texts[t - 1].entry.empty();
    ASSERT_EQ(has_entry ? 1 : 0, VELT_getentry(all, static_cast<std::int32_t>(t - 1), buffer, sizeof buffer));
    if (has_entry) {
      EXPECT_EQ(c.texts[t - 1].entry, buffer);
    }
  }
  VELT_resultlist_destroy(all);
}

TEST_F(TextbaseFiles, HitMarkingFollowsTheStoredFieldChanges) {
  Corpus c = sample_corpus(1);
  // The stored text switches from field 1 to field 2 and carries a sentence end, a keyword and a
  // paragraph mark between its pieces of markup.
  StoredText stored;
  stored.field(1);
  stored.append("<h1>Paper words</h1>");
  stored.field(2);
  stored.append("<p>Words of paper");
  stored.sentence_end();
  stored.keyword("a>b");
  stored.append(" more words.</p>");
  stored.paragraph();
  c.texts[0].stored = stored.take();
  ASSERT_TRUE(write(c).ok);
  const std::string definition = base_file(definition_file_name(c));
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (base_.string() + "/").c_str()));

  // "words" of the body field only: the title's "words" stays unmarked.
  const VELT_RESULTLIST body = VELT_search(1, "words", 2);
  ASSERT_EQ(1, VELT_countresults(body));
  VELT_TEXT text = VELT_text_load(1, 1, body);
  ASSERT_NE(nullptr, text);
  ASSERT_EQ(1, VELT_text_getpagecount(text));
  const std::string page = VELT_text_getrawtext(text, 0);
  EXPECT_EQ(c.texts[0].stored, page);
  VELT_CONTEXT context = VELT_text_getcontext(text, 0);
  ASSERT_NE(nullptr, context);
  std::vector<std::string> marked;
  std::uint16_t start = 0, end = 0;
  // Each call resumes from the end of the previous mark, and every mark is recorded as its start
  // position followed by the marked bytes.
  for (std::uint16_t at = 0; VELT_context_next_highlight(context, at, &start, &end); at = end)
    marked.push_back(std::to_string(start) + ":" + page.substr(start, end - start));
  // The expected marks are the body's "Words" right after "<p>" and the next "words" after it;
  // adding 5 skips past the first match. The title's "Words" must not appear among them.
  const std::size_t first = page.find("Words", page.find("<p>"));
  const std::size_t second = page.find("words", first + 5);
  EXPECT_EQ((std::vector<std::string>{std::to_string(first) + ":Words", std::to_string(second) + ":words"}), marked);
  VELT_context_free(context);
  VELT_text_discard(text);
  VELT_resultlist_destroy(body);
}

TEST_F(TextbaseFiles, ConfigurationDocumentListAndCopiedFiles) {
  Corpus c = sample_corpus(3);
  c.texts[1].source = "/srv/" + std::string(300, 'x') + ".html";  // too long for its record
  // Both input files are written into the temporary folder, and the checks below expect
  // byte-identical copies of them inside the textbase folder.
  const std::string ftd = dir_.write("in/paper.ftd", "[Field1]\nTag Number=1\nTag Path 1=*title\n").string();
  const std::string tags = dir_.write("in/tags.ini", "[Non-Breaking Tags]\nNumber=1\nTag 0=b\n").string();
  TextbaseFilesOptions o;
  o.www_address = "http://papers.example/";
  o.www_root_folder = "/srv";
  o.index_dynamic = 0;
  o.file_types.push_back({"HTML paper", "HTML", ftd});
  o.special_tags = tags;
  const BuildResult r = write(c, o);
  ASSERT_TRUE(r.ok) << r.error;

  const std::string cfg = base_file(index_config_file_name(c));
  auto value = [&](const char* section, const char* key) { return platform::profile_string(cfg, section, key, "<none>"); };
  EXPECT_EQ("BOOKS", value("General Definitions", "IndexName"));
  EXPECT_EQ(std::filesystem::absolute(base_).string(), value("General Definitions", "IndexFolder"));
  EXPECT_EQ("http://papers.example/", value("General Definitions", "WWWAddress"));
  EXPECT_EQ("/srv", value("General Definitions", "WWWRootFolder"));
  // With a default of -1, a missing key cannot pass for the 0 that was written.
  EXPECT_EQ(0, platform::profile_int(cfg, "General Definitions", "IndexDynamic", -1));
  EXPECT_EQ("windows-1252", value("General Definitions", "CodePage"));
  EXPECT_EQ(1, platform::profile_int(cfg, "General Definitions", "File Types", -1));
  EXPECT_EQ("HTML paper", value("FileType1", "Name"));
  // The configuration names the FTD file by its bare file name, and the copy is placed in the base
  // folder.
  EXPECT_EQ("paper.ftd", value("FileType1", "FTD"));
  EXPECT_EQ("HTML", value("FileType1", "Format"));
  EXPECT_EQ("BOOKS.ini", value("File Names", "INIFile"));
  EXPECT_EQ(read_file(ftd), read_file(base_ / "paper.ftd"));
  EXPECT_EQ(read_file(tags), read_file(base_ / kSpecialTagsFile));

  const std::string list = read_file(base_ / kDocumentListFile);
  // There is one fixed-size record per text. Text 2's record is all zero bytes because its source
  // is too long, and each record that is used is read as a C string and padded with zero bytes to
  // the end of the record.
  ASSERT_EQ(3 * kDocumentRecordBytes, list.size());
  EXPECT_EQ(c.texts[0].source, std::string(list.c_str()));
  EXPECT_EQ(std::string(kDocumentRecordBytes, '\0'), list.substr(kDocumentRecordBytes, kDocumentRecordBytes));
  EXPECT_EQ(c.texts[2].source, std::string(list.c_str() + 2 * kDocumentRecordBytes));
  EXPECT_EQ(std::string(kDocumentRecordBytes - c.texts[2].source.size(), '\0'),
            list.substr(2 * kDocumentRecordBytes + c.texts[2].source.size()));
}

// A path of kMaxDocumentPath bytes is stored with its terminating zero byte, which fills the
// record. A path one byte longer is reported once through the callback and leaves a record of zero
// bytes.
TEST_F(TextbaseFiles, DocumentPathsUpToTheirRecordLength) {
  Corpus c;
  c.texts.resize(2);
  c.texts[0].source = "/" + std::string(kMaxDocumentPath - 1, 'a');
  c.texts[1].source = "/" + std::string(kMaxDocumentPath, 'a');
  int told = 0;
  const std::string list = build_document_list(c, [&](std::string_view) { ++told; });
  EXPECT_EQ(1, told);
  EXPECT_EQ(c.texts[0].source + '\0', list.substr(0, kDocumentRecordBytes));
  EXPECT_EQ(std::string(kDocumentRecordBytes, '\0'), list.substr(kDocumentRecordBytes));
}

// Each case must fail with a message and leave base_ absent: a 9-character name, an empty name, a
// field holding two roles, and an FTD path that does not exist.
TEST_F(TextbaseFiles, RefusesWhatTheFilesCannotHold) {
  struct Case {
    const char* what;
    Corpus corpus;
    TextbaseFilesOptions options;
  };
  std::vector<Case> cases(4);
  cases[0] = {"a name of 9 characters", sample_corpus(1), {}};
  cases[0].corpus.name = "PROCEEDIN";
  cases[1] = {"no name", sample_corpus(1), {}};
  cases[1].corpus.name = "";
  cases[2] = {"a field with two roles", sample_corpus(1), {}};
  // Field 1 already holds the title role, so adding the text-id role gives it two roles.
  cases[2].corpus.fields.set_role(velt::kRoleTextId, 1);
  cases[3] = {"a missing FTD file", sample_corpus(1), {}};
  cases[3].options.file_types.push_back({"HTML", "HTML", dir_.path() / "none.ftd"});
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    const BuildResult r = write(k.corpus, k.options);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(std::filesystem::exists(base_));  // nothing half-written in place
  }
}

}  // namespace
}  // namespace koru::indexer
