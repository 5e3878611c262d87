// `velt text`, `velt title` and `velt entry` run as a program on a small
// textbase written from the file layouts: pages in order or one at a time,
// JSON, and the exit codes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

using koru::testing::TempDir;

// Writes the low BYTES bytes of V into S at AT, lowest first; S must already reach at + bytes.
void put(std::string& s, std::size_t at, unsigned v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// Returns V as a string of BYTES little-endian bytes.
std::string le(unsigned v, int bytes) {
  std::string s(static_cast<std::size_t>(bytes), '\0');
  put(s, 0, v, bytes);
  return s;
}

// Only fields 1 and 3 are defined, and field 3 has the PAGE role.
const char* kDefinition =
    "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=BOOKS\nTEXTBASEVERSION=1\n"
    "TEXTBASETITLE=Proceedings\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
    "[FIELD1]\nNAME=Title\n[FIELD3]\nNAME=Page\nINTERNAL=PAGE\n";

// Texts 1 and 2 (text 2 in several pages); titles of texts 1-3; entries of
// texts 1 and 3.
class VeltTextTest : public ::testing::Test {
 protected:
  // The textbase files are built by hand; TEXT0000.QRN holds text 1 at byte 8192 and text 2 at
  // 8448, and their starts are written at offsets 2 and 4 as 256-byte units, 32 and 33.
  void SetUp() override {
    ::setenv("BOOKS", (dir_.path() / "scratch").c_str(), 1);
    dir_.write("tb/BOOKS.ini", kDefinition);

    // Appends chunks of "<p>" plus 500 copies of one letter, cycling a to z, until 100000 bytes
    // are reached: 199 chunks make 100097 bytes, which the engine splits into pages.
    for (int i = 0; long_.size() < 100000; ++i) long_ += "<p>" + std::string(500, static_cast<char>('a' + i % 26));
    std::string text(8192, '\0');
    put(text, 2, 8192 / 256, 2);
    // Text 1 is 11 bytes in Latin-1 ("<p>caf", é as the single byte \xe9, "</p>"), and the test
    // expects it printed as UTF-8.
    text += "<p>caf\xe9</p>";
    text.resize(8192 + 256, '\0');
    put(text, 4, static_cast<unsigned>(text.size() / 256), 2);
    text += long_ + '\0';
    dir_.write("tb/TEXT/TEXT0000.QRN", text);

    // HEADER.QRN is 20480 zero bytes followed by an 8192-byte block that holds the count 3 and,
    // from offset 2, three 6-byte records of text number and title offset.
    std::string header(10 * 2048, '\0');
    std::string run(8192, '\0');
    put(run, 0, 3, 2);
    const char* titles[] = {"First paper", "Second paper", "Third \xe9t\xe9"};
    // Titles start at 20, after the count and the 18 bytes of records, and each ends in a NUL:
    // "First paper" at 20, "Second paper" at 32, the third at 45.
    std::size_t at = 2 + 18;
    for (unsigned k = 0; k < 3; ++k) {
      put(run, 2 + 6 * k, k + 1, 4);
      put(run, 2 + 6 * k + 4, static_cast<unsigned>(at), 2);
      run.replace(at, std::string(titles[k]).size(), titles[k]);
      at += std::string(titles[k]).size() + 1;
    }
    dir_.write("tb/TEXT/HEADER.QRN", header + run);
    const std::string directory = le(1, 2) + le(1, 4);

    // ENTRY000.QRN has 2-byte slots from offset 2, one per text number: text 1's slot at 4 and
    // text 3's at 8 hold the entry offsets 514 and 526, and text 2's slot stays 0.
    std::string group(2 + 512, '\0');
    put(group, 2 + 2, static_cast<unsigned>(group.size()), 2);
    group += std::string("\0Smith, Ann\0", 12);
    put(group, 2 + 6, static_cast<unsigned>(group.size()), 2);
    // The first byte of an entry counts the characters it shares with the entry before it: 0 for
    // "Smith, Ann", and 2 for the "Sm" of "Smythe, Bo".
    group += std::string("\x02ythe, Bo\0", 10);  // "Smythe, Bo"
    group.resize(6144, '\0');
    dir_.write("tb/TEXT/ENTRY000.QRN", group);

    // The same header layout as in velt_info_test, with 3 texts; offsets 292 and 296 give the
    // start (316) and the length (6) of the directory appended after it.
    std::string preload(316, '\0');
    put(preload, 0, 0xFFFFFFFFu, 4);
    preload.replace(4, 5, "BOOKS");
    put(preload, 14, 0x0300, 2);
    put(preload, 16, 24, 1);
    put(preload, 17, 3, 2);
    put(preload, 260, 3, 4);
    put(preload, 292, 316, 4);
    put(preload, 296, static_cast<unsigned>(directory.size()), 2);
    dir_.write("tb/PRELOAD/PRELOAD.QRN", preload + directory);
  }
  void TearDown() override { ::unsetenv("BOOKS"); }

  // The command comes first, then the definition and the folder, then ARGS.
  VeltRun velt(const std::string& command, const std::string& args) {
    return run_velt(command + " --definition '" + dir_.str() + "/tb/BOOKS.ini' --textbase '" +
                        dir_.str() + "/tb/' " + args,
                    err_path());
  }
  std::string err_path() const { return dir_.str() + "/stderr.txt"; }
  std::string err() const { return koru::testing::read_file(err_path()); }

  TempDir dir_;
  std::string long_;
};

TEST_F(VeltTextTest, PrintsPagesInOrderOrOneByOne) {
  VeltRun r = velt("text", "1");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ("<p>caf\xc3\xa9</p>", r.out);  // shown as UTF-8

  r = velt("text", "2");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ(long_, r.out);

  r = velt("text", "2 --json");
  EXPECT_EQ(0, r.code) << err();
  ASSERT_EQ(0u, r.out.find("{\"text\":2,\"pages\":[{\"bytes\":")) << r.out;
  // Page lengths add up to the text; no query, no runs.
  std::size_t total = 0, pages = 0;
  // 8 is the length of "\"bytes\":", so stoul reads the number just after it.
  for (std::size_t p = r.out.find("\"bytes\":"); p != std::string::npos; p = r.out.find("\"bytes\":", p + 1)) {
    total += std::stoul(r.out.substr(p + 8));
    ++pages;
  }
  EXPECT_EQ(long_.size(), total);
  EXPECT_GE(pages, 2u);
  // With no query each page has one empty runs array, so the count of '[' less the one for the
  // pages array equals the number of pages.
  EXPECT_EQ(pages, static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '[')) - 1) << r.out;

  std::string joined;
  // Each page is asked for alone; every page after the first begins with '>', so each break falls
  // just after a "<p", and the pages joined give text 2 back unchanged.
  for (std::size_t n = 0; n < pages; ++n) {
    r = velt("text", "2 --page " + std::to_string(n));
    EXPECT_EQ(0, r.code) << err();
    if (n > 0) {
      EXPECT_EQ('>', r.out[0]);
    }
    joined += r.out;
  }
  EXPECT_EQ(long_, joined);

  // What does not exist is a failure of its own, with nothing printed.
  r = velt("text", "2 --page " + std::to_string(pages));
  // Exit 7 is a page or text that does not exist, and nothing is written to standard output.
  EXPECT_EQ(7, r.code);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, err().find("no page")) << err();

  r = velt("text", "7 --json");
  EXPECT_EQ(7, r.code);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, err().find("no text 7")) << err();
}

TEST_F(VeltTextTest, QueriesMarkRunsAndBadOnesExitWithFour) {
  // No dictionary here: the word finds no text and marks nothing.
  VeltRun r = velt("text", "1 --query cafe --json");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ("{\"text\":1,\"pages\":[{\"bytes\":11,\"runs\":[]}]}\n", r.out);
  r = velt("text", "1 --query cafe --field 1");
  EXPECT_EQ(0, r.code) << err();
  // Without --json, the text is followed by one line per page giving its byte count and its runs.
  EXPECT_EQ("<p>caf\xc3\xa9</p>\npage 0: 11 bytes; runs: none\n", r.out);

  // An unbalanced parenthesis makes the query invalid, which is exit 4.
  EXPECT_EQ(4, velt("text", "1 --query '(cafe'").code);
}

TEST_F(VeltTextTest, TitlesAndEntries) {
  struct Case {
    std::string command, args, out;
  };
  // Titles come back as UTF-8 from the Latin-1 bytes written above; text 2, whose entry slot is 0,
  // prints nothing (null in JSON) and still exits 0.
  const Case cases[] = {
      {"title", "2", "Second paper\n"},
      {"title", "3", "Third \xc3\xa9t\xc3\xa9\n"},
      {"title", "3 --json", "{\"text\":3,\"title\":\"Third \xc3\xa9t\xc3\xa9\"}\n"},
      {"entry", "1", "Smith, Ann\n"},
      {"entry", "3 --json", "{\"text\":3,\"entry\":\"Smythe, Bo\"}\n"},
      {"entry", "2", ""},
      {"entry", "2 --json", "{\"text\":2,\"entry\":null}\n"},
  };
  for (const Case& c : cases) {
    const VeltRun r = velt(c.command, c.args);
    EXPECT_EQ(0, r.code) << c.command << " " << c.args << ": " << err();
    EXPECT_EQ(c.out, r.out) << c.command << " " << c.args;
  }
  // Beyond the last of the three texts there is nothing to look up.
  for (const char* command : {"title", "entry"}) {
    const VeltRun r = velt(command, "4 --json");
    EXPECT_EQ(7, r.code) << command;
    EXPECT_EQ("", r.out) << command;
    EXPECT_NE(std::string::npos, err().find("no text 4")) << err();
  }
}

TEST_F(VeltTextTest, UsageErrorsExitWithTwo) {
  // These run with no textbase named and still exit 2, not 3: no number, 0, a non-number, two
  // numbers, --page without a value or with a negative one, field 128, --query without a value,
  // title without a number, and --page on entry.
  const std::string cases[] = {
      "text", "text 0", "text x", "text 1 2", "text 1 --page", "text 1 --page -1",
      "text 1 --field 128", "text 1 --query", "title", "entry 1 --page 0",
  };
  for (const std::string& args : cases) EXPECT_EQ(2, run_velt(args, err_path()).code) << args;
  EXPECT_EQ(0, run_velt("text --help", err_path()).code);
  // A definition file that does not exist gives exit 3, because the textbase cannot be opened.
  EXPECT_EQ(3, run_velt("title 1 --definition '" + dir_.str() + "/none.ini' --textbase '" + dir_.str() + "/tb/'",
                        err_path())
                   .code);
}

}  // namespace
