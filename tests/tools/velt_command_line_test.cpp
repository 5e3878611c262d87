// The command line of velt on the indexed sample proceedings: --help and
// --version everywhere, "--" before queries that begin with '-', request keys
// checked, and one documented exit code for each kind of failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

using koru::testing::TempDir;
namespace fs = std::filesystem;

// Three parent_path steps go from this file up through the tools and tests folders to the source
// root.
const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();
const std::string kDefinition = (kSource / "samples/index/koru98.index").string();
const std::string kPapers = (kSource / "samples/proceedings/papers").string();

// Wraps an argument in single quotes so that paths survive the shell's word splitting.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Restarts each search one character past the last match, so overlapping matches count: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One textbase of the sample for the whole suite: indexing it is the slow part.
class VeltCommandLineTest : public ::testing::Test {
 protected:
  // Indexes the sample once for the whole suite, into a folder that all tests share and read from.
  static void SetUpTestSuite() {
    // Allocated on the heap because the folder must outlive every test; TearDownTestSuite deletes
    // it.
    shared_ = new TempDir;
    ::setenv("XDG_RUNTIME_DIR", shared_->str().c_str(), 1);
    const VeltRun r = run_velt("index --quiet --definition-file " + quoted(kDefinition) + " --documents " +
                                   quoted(kPapers) + " --output " + quoted(shared_->str() + "/KORU98"),
                               shared_->str() + "/index-stderr.txt");
    // If indexing fails, the indexer's saved stderr is printed.
    ASSERT_EQ(0, r.code) << koru::testing::read_file(shared_->path() / "index-stderr.txt");
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  // Each test gets its own runtime folder, config folder and settings file, so settings changed by
  // one test never reach another.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
    // The settings name the sample and mark hits with <b class=s>.
    settings_ = dir_.write("settings.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\nConfigFile=" + config() +
                                               "\n[HIGHLIGHT]\nStart=<b class=s>\nEnd=</b>\nAnchor=<a name=\"S%d\"></a>\n")
                    .string();
    ::setenv("KORU98_SETTINGS", settings_.c_str(), 1);
  }

  // The configuration written by the suite's indexing run.
  static std::string config() { return shared_->str() + "/KORU98/KORU98.cfg"; }
  // Every call overwrites stderr.txt, so err() always shows the stderr of the most recent command.
  VeltRun velt(const std::string& args) { return run_velt(args, dir_.str() + "/stderr.txt"); }
  std::string err() const { return koru::testing::read_file(dir_.path() / "stderr.txt"); }
  // The number of texts velt search prints first, or -1.
  int count(const std::string& args) {
    const VeltRun r = velt("search " + args);
    EXPECT_EQ(0, r.code) << args << ": " << err();
    return r.code == 0 ? std::stoi(r.out) : -1;
  }

  static TempDir* shared_;
  TempDir dir_;
  std::string settings_;
};

TempDir* VeltCommandLineTest::shared_ = nullptr;

// The bare --version output is the reference that each command's --version must match exactly.
TEST_F(VeltCommandLineTest, EveryCommandTakesHelpAndVersion) {
  VeltRun r = velt("--version");
  EXPECT_EQ(0, r.code);
  // The version output must start with "velt ".
  EXPECT_EQ(0u, r.out.find("velt ")) << r.out;
  const std::string version = r.out;
  r = velt("--help");
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.out.find("index")) << r.out;
  for (const char* command :
       {"info", "search", "save", "load", "query", "report", "open", "text", "title", "entry", "index"}) {
    r = velt(std::string(command) + " --version");
    EXPECT_EQ(0, r.code) << command << ": " << err();
    EXPECT_EQ(version, r.out) << command;
    r = velt(std::string(command) + " --help");
    EXPECT_EQ(0, r.code) << command << ": " << err();
    // Each command's help must name the command as "velt <command>" and list its exit codes.
    EXPECT_NE(std::string::npos, r.out.find(std::string("velt ") + command)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Exit codes")) << command << ": " << r.out;
  }
}

TEST_F(VeltCommandLineTest, QueriesBeginningWithAMinusFollowTheDoubleDash) {
  // Field 9 is the day of presentation: 11 papers on 15 June, 15 on 16 June.
  EXPECT_EQ(26, count("--field 9 -- '-16.6.98'"));
  // --config given before the double dash must not change the result.
  EXPECT_EQ(26, count("--field 9 --config " + quoted(config()) + " -- '-16.6.98'"));
  // A range ending 20.10.92 lies before every date in the sample, so nothing matches.
  EXPECT_EQ(0, count("--field 9 -- '-20.10.92'"));
  // An explicit range across both days gives the 11 plus 15 papers.
  EXPECT_EQ(26, count("--field 9 '15.6.98-16.6.98'"));
  // Only checks that the command succeeds; the number of matches is not fixed.
  EXPECT_GE(count("--field 8 -- '-168'"), 0);
  // Without it, an argument that looks like an option is a usage error.
  EXPECT_EQ(2, velt("search -learning").code);
  // The usage error names the argument it could not accept.
  EXPECT_NE(std::string::npos, err().find("-learning")) << err();
  // The same in the request of velt query.
  VeltRun r = velt("query -- '009=-16.6.98'");
  // In a request, a value may begin with '-' after key 009, and the output begins with the result
  // count.
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ(0u, r.out.find("Found 26 results\n")) << r.out;
}

TEST_F(VeltCommandLineTest, RequestKeysAreCheckedAndNamed) {
  const struct {
    const char* args;
    const char* named;
  } bad[] = {
      {"abc=learning", "abc"},         {"999=learning", "999"},      {"0002=learning", "0002"},
      {"docNo=3", "docNo"},            {"qtype=3 000=learning", "qtype"}, {"=learning", "=learning"},
      {"learning", "learning"},        {"000=a 000=b", "000"},       {"128=x", "128"},
  };
  // Both query and report must reject each bad key with exit code 2 and name the offending part on
  // stderr.
  for (const auto& c : bad) {
    for (const char* command : {"query", "report"}) {
      EXPECT_EQ(2, velt(std::string(command) + " " + c.args).code) << command << " " << c.args;
      EXPECT_NE(std::string::npos, err().find(c.named)) << c.args << ": " << err();
    }
  }
  // Keys 000 and 007 together with qtype=001 form a valid request.
  VeltRun r = velt("query 000=learning 007=competitive qtype=001");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ(0u, r.out.find("Found ")) << r.out;
  r = velt("query 005=");  // an empty field is not searched
  EXPECT_EQ(0, r.code) << err();
}

// Exit code 4 marks query syntax errors from any key, and stderr says "query error".
TEST_F(VeltCommandLineTest, ASyntaxErrorInAnyKeyExitsWithFour) {
  for (const char* request : {"007='('", "000='('", "002='learning or'", "007=competitive 003='a /3x b'", "006='&'"}) {
    for (const char* command : {"query", "report"}) {
      EXPECT_EQ(4, velt(std::string(command) + " " + request).code) << command << " " << request;
      EXPECT_NE(std::string::npos, err().find("query error")) << request << ": " << err();
    }
  }
  // A syntax error stops open before anything is written to its output.
  EXPECT_EQ(4, velt("open 007='(' --position 0 --output " + quoted(dir_.str() + "/x.html")).code);
  EXPECT_FALSE(fs::exists(dir_.path() / "x.html"));
}

// Exit code 7 is used for texts, titles, entries and pages that do not exist; stdout stays empty
// and stderr explains.
TEST_F(VeltCommandLineTest, WhatDoesNotExistExitsWithSeven) {
  for (const char* args : {"text 4294967295", "text 49", "title 99999", "entry 99999", "title 49",
                           "text 1 --page 99999"}) {
    const VeltRun r = velt(args);
    EXPECT_EQ(7, r.code) << args << ": " << err();
    EXPECT_EQ("", r.out) << args;
    EXPECT_FALSE(err().empty()) << args;
  }
  // The error names the missing position.
  const VeltRun r = velt("open 000=learning --position 999 --output " + quoted(dir_.str() + "/x.html"));
  EXPECT_EQ(7, r.code) << err();
  EXPECT_NE(std::string::npos, err().find("no position 999")) << err();
  // Title 48 exists while title 49 fails, which fixes the boundary used above.
  EXPECT_EQ(0, velt("title 48").code);
  // 4294967296 is one more than the largest 32-bit unsigned value, so it is a usage error, while
  // 4294967295 parses and is reported as missing.
  EXPECT_EQ(2, velt("text 4294967296").code);
  // Text numbers start at 1, so 0 is a usage error rather than a missing text.
  EXPECT_EQ(2, velt("title 0").code);
}

// Every write to /dev/full fails, so the output cannot be completed; the test is skipped where the
// device does not exist.
TEST_F(VeltCommandLineTest, OutputsThatCannotBeWrittenCompletelyExitWithSix) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The redirection is handled by the shell that runs velt.
  EXPECT_EQ(6, velt("search learning >/dev/full").code);
  EXPECT_EQ(6, velt("text 1 >/dev/full").code);
  // Files are never written to /dev/full: a program that replaces its output
  // by renaming would replace the device. A folder that is missing will do.
  const std::string nowhere = quoted(dir_.str() + "/missing/out");
  // The parent folder does not exist, so the output file cannot be created.
  EXPECT_EQ(6, velt("open 000=learning --position 0 --output " + nowhere).code) << err();
  EXPECT_EQ(6, velt("save " + nowhere + " learning").code) << err();
  // The same save into an existing folder succeeds, so the failure above comes only from the
  // missing folder.
  EXPECT_EQ(0, velt("save " + quoted(dir_.str() + "/list") + " learning").code) << err();
}

// Exit code 5 marks inputs that cannot be read: a document file that has gone missing, or a saved
// list that is unreadable or absent.
TEST_F(VeltCommandLineTest, InputsThatCannotBeReadExitWithFive) {
  // A textbase of copies of two papers, one of which then goes missing.
  fs::create_directories(dir_.path() / "docs");
  fs::copy_file(kPapers + "/p001.html", dir_.path() / "docs/p001.html");
  fs::copy_file(kPapers + "/p002.html", dir_.path() / "docs/p002.html");
  const std::string tb = dir_.str() + "/tb";
  ASSERT_EQ(0, velt("index --quiet --definition-file " + quoted(kDefinition) + " --documents " +
                    quoted(dir_.str() + "/docs") + " --output " + quoted(tb))
                   .code)
      << err();
  // The textbase still lists p001.html after its copy is removed.
  fs::remove(dir_.path() / "docs/p001.html");
  const std::string open = "open --config " + quoted(tb + "/KORU98.cfg") + " 000=the --output " +
                           quoted(dir_.str() + "/copy.html") + " --position ";
  VeltRun r = velt(open + "0");
  // Exit code 5, the missing file named on stderr, and no partial copy left behind.
  EXPECT_EQ(5, r.code) << err();
  EXPECT_NE(std::string::npos, err().find("p001.html")) << err();
  EXPECT_FALSE(fs::exists(dir_.path() / "copy.html"));
  // Position 1 still opens, so only the hit in the missing file fails.
  r = velt(open + "1");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_TRUE(fs::exists(dir_.path() / "copy.html"));

  dir_.write("garbage.lst", "not a saved list");
  // Both a file with the wrong contents and a missing file exit with 5.
  EXPECT_EQ(5, velt("load " + quoted(dir_.str() + "/garbage.lst")).code);
  EXPECT_EQ(5, velt("load " + quoted(dir_.str() + "/none.lst")).code);
}

// open prints its hit count, and that count must equal the number of start markers written into
// the copy.
TEST_F(VeltCommandLineTest, OpenTakesTheHitMarkupFromTheCommandLine) {
  const std::string copy = dir_.str() + "/copy.html";
  const std::string open = "open 000=learning --position 0 --output " + quoted(copy);
  VeltRun r = velt(open);
  ASSERT_EQ(0, r.code) << err();
  const int hits = std::stoi(r.out);
  ASSERT_GT(hits, 0);
  std::string html = koru::testing::read_file(copy);
  EXPECT_EQ(static_cast<std::size_t>(hits), occurrences(html, "<b class=s>"));
  // Anchors from the settings template are numbered from 1.
  EXPECT_NE(std::string::npos, html.find("<a name=\"S1\"></a>"));

  // All three markups are replaced from the command line; the anchor numbering reaches the hit
  // count.
  r = velt(open + " --start '<mark>' --end '</mark>' --anchor '<a id=\"hit%d\"></a>'");
  ASSERT_EQ(0, r.code) << err();
  EXPECT_EQ(hits, std::stoi(r.out));
  html = koru::testing::read_file(copy);
  EXPECT_EQ(static_cast<std::size_t>(hits), occurrences(html, "<mark>"));
  EXPECT_EQ(static_cast<std::size_t>(hits), occurrences(html, "</mark>"));
  EXPECT_NE(std::string::npos, html.find("<a id=\"hit" + std::to_string(hits) + "\"></a>"));
  // None of the markup from the settings is left in the copy.
  EXPECT_EQ(0u, occurrences(html, "<b class=s>"));

  // Only the part given is replaced.
  r = velt(open + " --start '<i class=cli>'");
  // Only --start is given, so the end and anchor markup still come from the settings.
  ASSERT_EQ(0, r.code) << err();
  html = koru::testing::read_file(copy);
  EXPECT_EQ(static_cast<std::size_t>(hits), occurrences(html, "<i class=cli>"));
  EXPECT_NE(std::string::npos, html.find("<a name=\"S1\"></a>"));
}

// Exit code 3 marks unusable settings, and every command must word the message the same way.
TEST_F(VeltCommandLineTest, MissingSettingsAreWordedAlikeByEveryCommand) {
  const std::string missing = dir_.str() + "/none/settings.ini";
  ::setenv("KORU98_SETTINGS", missing.c_str(), 1);
  std::string said[3];
  const char* commands[] = {"info", "query 000=learning", "search learning"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(3, velt(commands[i]).code) << commands[i];
    // Text before the first ':' differs between commands, so only the rest is compared.
    said[i] = err().substr(err().find(':'));
    EXPECT_NE(std::string::npos, said[i].find(missing)) << said[i];
  }
  EXPECT_EQ(said[0], said[1]);
  EXPECT_EQ(said[0], said[2]);

  // A settings file without the registry section and its ConfigFile value is also refused with
  // exit code 3, and the message names ConfigFile.
  dir_.write("no-config.ini", "[HIGHLIGHT]\nStart=<b>\n");
  ::setenv("KORU98_SETTINGS", (dir_.str() + "/no-config.ini").c_str(), 1);
  EXPECT_EQ(3, velt("info").code);
  const std::string info = err().substr(err().find(':'));
  EXPECT_EQ(3, velt("report 000=learning").code);
  EXPECT_EQ(info, err().substr(err().find(':')));
  EXPECT_NE(std::string::npos, info.find("ConfigFile")) << info;
}

// The index folder written into the configuration may hold at most 255 characters.
TEST_F(VeltCommandLineTest, IndexRefusesAFolderTheConfigurationCannotHold) {
  dir_.write("docs/a.html", "<html><body><h1>First</h1></body></html>");
  const std::string docs = dir_.str() + "/docs";
  auto index = [&](const std::string& out, const std::string& more = "") {
    return velt("index --quiet --definition-file " + quoted(kDefinition) + " --documents " + quoted(docs) +
                " --output " + quoted(out) + " " + more);
  };
  // 255 characters fit, and the textbase opens; 256 are refused before
  // anything is written.
  const std::string base = dir_.str() + "/";
  // The folder name is padded with 'a' to exactly 255 characters in total.
  const std::string fits = base + std::string(255 - base.size(), 'a');
  ASSERT_EQ(255u, fits.size());
  VeltRun r = index(fits);
  ASSERT_EQ(0, r.code) << err();
  // The only document's h1 becomes the title of text 1.
  r = velt("title 1 --config " + quoted(fits + "/KORU98.cfg"));
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ("First\n", r.out);

  // 256 characters, one too many.
  const std::string too_long = base + std::string(256 - base.size(), 'b');
  r = index(too_long);
  // Exit code 2, with the limit of 255 in the message.
  EXPECT_EQ(2, r.code);
  EXPECT_NE(std::string::npos, err().find("255")) << err();
  EXPECT_FALSE(fs::exists(too_long));
  // The number of entries in the test folder, taken before the next run, shows whether that run
  // creates anything.
  const std::size_t entries = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  // The folder named in the configuration counts, not where it is built.
  r = index(base + "tb", "--textbase-at " + quoted(too_long));
  // The output folder is short, but --textbase-at names a folder that is too long, so the index is
  // refused and no entry is added.
  EXPECT_EQ(2, r.code);
  EXPECT_EQ(entries, static_cast<std::size_t>(
                         std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator())));
}

// Indexes in a build folder while recording final places, then moves the textbase and the
// documents there and opens from the final place.
TEST_F(VeltCommandLineTest, ATextbaseBuiltForAnotherPlaceOpensThere) {
  fs::create_directories(dir_.path() / "build/docs");
  fs::copy_file(kPapers + "/p001.html", dir_.path() / "build/docs/p001.html");
  fs::copy_file(kPapers + "/p002.html", dir_.path() / "build/docs/p002.html");
  const std::string final_tb = dir_.str() + "/final/KORU98", final_docs = dir_.str() + "/final/papers";
  VeltRun r = velt("index --quiet --definition-file " + quoted(kDefinition) + " --documents " +
                   quoted(dir_.str() + "/build/docs") + " --output " + quoted(dir_.str() + "/build/KORU98") +
                   " --textbase-at " + quoted(final_tb) + " --documents-at " + quoted(final_docs));
  ASSERT_EQ(0, r.code) << err();
  const std::string cfg = koru::testing::read_file(dir_.path() / "build/KORU98/KORU98.cfg");
  // The configuration names the final textbase folder, not the build folder.
  EXPECT_NE(std::string::npos, cfg.find("IndexFolder=" + final_tb + "\n")) << cfg;
  // The document list is read directly so that the paths it records can be checked.
  const std::string list = koru::testing::read_file(dir_.path() / "build/KORU98/TEXT/Dict.qrn");
  // The document list records the final document paths and none of the build paths.
  EXPECT_NE(std::string::npos, list.find(final_docs + "/p002.html")) << list;
  EXPECT_EQ(std::string::npos, list.find("/build/docs")) << list;

  // Only the parent folder is created, so the two renames move the textbase and the documents to
  // exactly the recorded places.
  fs::create_directories(dir_.path() / "final");
  fs::rename(dir_.path() / "build/KORU98", final_tb);
  fs::rename(dir_.path() / "build/docs", final_docs);
  r = velt("open --config " + quoted(final_tb + "/KORU98.cfg") + " 000=the --position 1 --output " +
           quoted(dir_.str() + "/copy.html"));
  EXPECT_EQ(0, r.code) << err();
  // The open from the final place finds at least one hit.
  EXPECT_GT(std::stoi(r.out), 0);
}

}  // namespace
