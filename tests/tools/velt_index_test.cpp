// `velt index` run as a program: the sample proceedings indexed and opened
// again by `velt info` and `velt title`; bad documents listed; an existing
// folder replaced only when it holds a textbase and --force says so; usage.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

using koru::testing::TempDir;
namespace fs = std::filesystem;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kDefinition = (kSource / "samples/index/koru98.index").string();
const std::string kPapers = (kSource / "samples/proceedings/papers").string();

class VeltIndexTest : public ::testing::Test {
 protected:
  // The XDG folders point into the test's temporary folder and KORU98_SETTINGS is cleared, so the
  // environment names no settings file and per-user folders lie inside the test.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
    ::unsetenv("KORU98_SETTINGS");
  }
  VeltRun velt(const std::string& args) { return run_velt(args, dir_.str() + "/stderr.txt"); }
  std::string err() const { return koru::testing::read_file(dir_.path() / "stderr.txt"); }
  // Builds an index command line with the sample definition; MORE is appended last and may be
  // empty, which leaves a trailing space that the shell ignores.
  std::string index(const std::string& docs, const std::string& out, const std::string& more = "") const {
    return "index --definition-file '" + kDefinition + "' --documents '" + docs + "' --output '" + out + "' " + more;
  }

  TempDir dir_;
};

TEST_F(VeltIndexTest, IndexesTheSampleIntoATextbaseThatOpens) {
  const std::string tb = dir_.str() + "/KORU98";
  VeltRun r = velt(index(kPapers, tb, "--json"));
  ASSERT_EQ(0, r.code) << err();
  // The sample holds 48 papers; all of them are indexed and none are skipped.
  EXPECT_NE(r.out.find("\"documents\":48,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"skipped\":[]"), std::string::npos) << r.out;
  const std::string cfg = tb + "/KORU98.cfg";
  ASSERT_TRUE(fs::exists(cfg));
  ASSERT_TRUE(fs::exists(tb + "/TEXT/Dict.qrn"));
  // Dict.qrn is expected to be exactly 261 bytes for each of the 48 documents.
  EXPECT_EQ(fs::file_size(tb + "/TEXT/Dict.qrn"), 48u * 261);

  r = velt("info --json --config '" + cfg + "'");
  ASSERT_EQ(0, r.code) << err();
  EXPECT_NE(r.out.find("\"textbase_name\":\"KORU98\",\"texts\":48,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"search_name\":\"title\",\"role\":\"TITLE\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"role\":\"PAGE\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"problems\":[]"), std::string::npos) << r.out;

  // p040 is Windows-1252: its title comes back as UTF-8; p018 (ISO-8859-1) its authors.
  r = velt("title 40 --config '" + cfg + "'");
  EXPECT_EQ(r.out, "Caf\xC3\xA9 Society: Informal Networks and Venture Financing in a Regional Economy\n") << err();
  r = velt("entry 18 --config '" + cfg + "'");
  EXPECT_EQ(r.out, "Declan L\xC3\xA9vesque, Hamish Kettering\n") << err();

  // Searched as the search form does: a word typed in UTF-8 per field, the
  // category, the first page. The two categories share out all papers.
  auto count = [&](const std::string& query) {
    const VeltRun s = velt("search " + query + " --config '" + cfg + "'");
    EXPECT_EQ(0, s.code) << query << ": " << err();
    return s.code == 0 ? std::stoi(s.out) : -1;
  };
  // A UTF-8 word searched in field 2 finds the one Windows-1252 paper, so its text was converted
  // when it was indexed.
  EXPECT_EQ(count("--field 2 'caf\xC3\xA9'"), 1);
  // Each paper falls in exactly one of the two categories of field 7, so the two counts add up to
  // 48.
  EXPECT_EQ(count("--field 7 competitive") + count("--field 7 working"), 48);
  r = velt("search --field 3 'l\xC3\xA9vesque' --config '" + cfg + "'");
  EXPECT_NE(r.out.find("\n18\tLeadership Succession"), std::string::npos) << r.out << err();
  // The output is the count line, then one line per hit: text number, a tab, then the title.
  r = velt("search --field 8 150 --config '" + cfg + "'");
  EXPECT_EQ(r.out, "1\n18\tLeadership Succession and Strategic Change in Family Firms\n") << err();
}

TEST_F(VeltIndexTest, ListsSkippedDocumentsAndKeepsTheOthers) {
  // Of the five files, a.html and sub/b.htm are indexed; empty.html and binary.html are skipped
  // and listed; notes.txt is not counted at all, because its type is none of the definition's.
  dir_.write("docs/a.html", "<html><body><h1>Good paper</h1><p>Words here.</p></body></html>");
  dir_.write("docs/sub/b.htm", "<html><body data-page=\"3\"><h1>Second</h1></body></html>");
  dir_.write("docs/empty.html", "");
  // The length 12 is needed: a string built from the char pointer alone would stop at the leading
  // NUL and be empty.
  dir_.write("docs/binary.html", std::string("\0\1\2\3<p>x</p>", 12));
  dir_.write("docs/notes.txt", "not a document type of the definition");
  VeltRun r = velt(index(dir_.str() + "/docs", dir_.str() + "/tb"));
  ASSERT_EQ(0, r.code) << err();
  EXPECT_NE(r.out.find("Documents:      2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Skipped:        2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/docs/binary.html: binary data, not indexed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/docs/empty.html: empty, not indexed\n"), std::string::npos) << r.out;
  // Texts are numbered in path order among the indexed files, so sub/b.htm, which follows a.html,
  // is text 2, with its <h1> as its title.
  r = velt("title 2 --config '" + dir_.str() + "/tb/KORU98.cfg'");
  EXPECT_EQ(r.out, "Second\n") << err();

  // Nothing to index: an input failure, and no textbase.
  r = velt(index(dir_.str() + "/docs/sub/none", dir_.str() + "/tb2"));
  // Exit 5 is the input failure, and no output folder is left behind.
  EXPECT_EQ(5, r.code);
  EXPECT_FALSE(fs::exists(dir_.path() / "tb2"));
}

// Documents are read on several threads but taken in path order: the files
// written, the text numbers and the list of skipped documents are the same
// whatever the number of threads.
TEST_F(VeltIndexTest, TheNumberOfReadingThreadsChangesNothing) {
  // The whole sample plus one empty and one binary document, so both the texts and the skipped
  // list have something to compare.
  fs::copy(kPapers, dir_.path() / "docs", fs::copy_options::recursive);
  dir_.write("docs/empty.html", "");
  dir_.write("docs/p0255.html", std::string("\0\1\2\3<p>x</p>", 12));
  std::string skipped[2];
  for (int i = 0; i < 2; ++i) {
    const VeltRun r = velt(index(dir_.str() + "/docs", dir_.str() + "/tb" + std::to_string(i),
                                 i == 0 ? "--jobs 1 --json" : "--jobs 5 --json"));
    ASSERT_EQ(0, r.code) << err();
    // The JSON from the skipped list to its end is kept, to be compared between the two runs.
    skipped[i] = r.out.substr(r.out.find("\"skipped\":"));
  }
  EXPECT_EQ(skipped[0], skipped[1]);
  EXPECT_NE(skipped[0].find("empty.html"), std::string::npos) << skipped[0];
  std::size_t compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "tb0")) {
    if (!e.is_regular_file() || e.path().extension() == ".cfg") continue;  // the cfg names its folder
    const fs::path other = dir_.path() / "tb1" / fs::relative(e.path(), dir_.path() / "tb0");
    EXPECT_EQ(koru::testing::read_file(e.path()), koru::testing::read_file(other)) << other;
    ++compared;
  }
  // More than 15 compared files guards against the loop passing because tb0 held almost nothing.
  EXPECT_GT(compared, 15u);
}

TEST_F(VeltIndexTest, ReplacesOnlyATextbaseAndOnlyWhenForced) {
  dir_.write("docs/a.html", "<html><body><h1>First</h1></body></html>");
  const std::string docs = dir_.str() + "/docs", tb = dir_.str() + "/tb";
  // The first run writes into a new folder, so it needs no --force.
  ASSERT_EQ(0, velt(index(docs, tb)).code) << err();

  dir_.write("docs/b.html", "<html><body><h1>Second</h1></body></html>");
  // With a second document the same command is refused with exit 2 and a hint to use --force,
  // because tb already holds a textbase.
  EXPECT_EQ(2, velt(index(docs, tb)).code);
  EXPECT_NE(err().find("--force"), std::string::npos) << err();
  EXPECT_EQ(0, velt(index(docs, tb, "--force")).code) << err();
  EXPECT_EQ(velt("title 2 --config '" + tb + "/KORU98.cfg'").out, "Second\n");

  // A run that fails leaves the textbase as it was.
  fs::remove_all(dir_.path() / "docs");
  dir_.write("docs/empty.html", "");
  // docs now holds only an empty document, so the forced run fails with exit 5; title 2 still
  // printing Second shows the old textbase was kept.
  EXPECT_EQ(5, velt(index(docs, tb, "--force")).code);
  EXPECT_EQ(velt("title 2 --config '" + tb + "/KORU98.cfg'").out, "Second\n");

  // A folder with anything else in it is never replaced.
  dir_.write("home/keep.txt", "mine");
  // home holds a file of its own and no textbase, so even --force is refused with exit 2 and
  // keep.txt is left as it was.
  EXPECT_EQ(2, velt(index(kPapers, dir_.str() + "/home", "--force")).code);
  EXPECT_EQ(koru::testing::read_file(dir_.path() / "home/keep.txt"), "mine");
}

TEST_F(VeltIndexTest, UsageAndDefinitionErrors) {
  // Exit 2 for a missing --definition-file, an option without its value and an unknown option;
  // --help alone exits 0.
  EXPECT_EQ(2, velt("index --documents x --output y").code);
  EXPECT_EQ(2, velt("index --definition-file").code);
  EXPECT_EQ(2, velt(index(kPapers, dir_.str() + "/tb", "--bogus")).code);
  // --jobs refuses zero, a non-number, 257 and a number followed by other characters.
  for (const char* jobs : {"0", "x", "257", "2x"})
    EXPECT_EQ(2, velt(index(kPapers, dir_.str() + "/tb", std::string("--jobs ") + jobs)).code) << jobs;
  EXPECT_EQ(0, velt("index --help").code);

  // Each case pairs a broken definition with a part of the message velt must print for it.
  const struct {
    const char* name;
    std::string definition;
    const char* message;
  } bad[] = {
      {"long name", "[Index]\nName=NINECHARS\nFields=f.ini\nFile Types=1\n[FileType1]\nFTD=p.ftd\n", "1 to 8"},
      {"no fields file", "[Index]\nName=X\nFields=nothere.ini\nFile Types=1\n[FileType1]\nFTD=p.ftd\n", "nothere.ini"},
      {"no file types", "[Index]\nName=X\nFields=f.ini\n", "File Types"},
      {"code page", "[Index]\nName=X\nFields=f.ini\nCodePage=koi8-r\nFile Types=1\n[FileType1]\nFTD=p.ftd\n",
       "koi8-r"},
      {"role twice", "[Index]\nName=X\nFields=twice.ini\nFile Types=1\n[FileType1]\nFTD=p.ftd\n", "already defined"},
  };
  // The support files that the definitions name: f.ini gives one title field, twice.ini gives the
  // DATE role to two fields, and p.ftd maps field 1 to <h1>.
  dir_.write("def/f.ini", "[FIELD1]\nNAME=Title\nHTML=TITLE\n");
  dir_.write("def/twice.ini", "[FIELD1]\nNAME=A\nINTERNAL=DATE\n[FIELD2]\nNAME=B\nINTERNAL=DATE\n");
  dir_.write("def/p.ftd", "[Field1]\nTag Number=1\nTag Path 1=*<h1>*\n");
  for (const auto& c : bad) {
    // The same index.def is overwritten for each case; dir_.write returns its path.
    const std::string def = dir_.write("def/index.def", c.definition).string();
    VeltRun r = velt("index --definition-file '" + def + "' --documents '" + kPapers + "' --output '" + dir_.str() +
                     "/tb'");
    // A bad definition is an exit 5 failure and leaves no output folder.
    EXPECT_EQ(5, r.code) << c.name;
    EXPECT_NE(err().find(c.message), std::string::npos) << c.name << ": " << err();
    EXPECT_FALSE(fs::exists(dir_.path() / "tb")) << c.name;
  }
}

}  // namespace
