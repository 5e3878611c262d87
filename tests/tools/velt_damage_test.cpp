// `velt` on a damaged textbase: the damage the engine met is printed with
// its code, meaning and file, and the command exits 3 instead of printing an
// incomplete result as if it were whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

namespace fs = std::filesystem;
using koru::testing::TempDir;

// Each test gets a fresh textbase of three one-paragraph papers, indexed by velt itself, so the
// damage one test does to its files never reaches the other.
class VeltDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KORU98", (dir_.path() / "scratch").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
    // The word "learning" stands in papers 1 and 2 only, so a search for it over the whole text
    // counts 2.
    const char* papers[] = {"learning agents learn by planning.", "neural network learning.",
                            "planning with knowledge."};
    int n = 0;
    for (const char* body : papers) {
      ++n;
      dir_.write("papers/p" + std::to_string(n) + ".html",
                 "<html><head><title>Paper " + std::to_string(n) +
                     "</title></head><body data-page=\"" + std::to_string(n) + "\"><p>" + body +
                     "</p></body></html>\n");
    }
    // KORU_SOURCE_DIR comes from the build; the run uses the sample definition, and velt() below
    // reads the tb/KORU98.cfg that this run writes.
    const std::string src = KORU_SOURCE_DIR;
    const VeltRun r = run_velt("index --definition-file '" + src + "/samples/index/koru98.index'" +
                                   " --documents '" + dir_.str() + "/papers' --output '" + dir_.str() +
                                   "/tb' --force --quiet",
                               err_file());
    // A fatal failure in SetUp keeps the test body from running, and velt's standard error is
    // shown with it.
    ASSERT_EQ(0, r.code) << err();
  }
  std::string err_file() const { return (dir_.path() / "stderr.txt").string(); }
  std::string err() const { return koru::testing::read_file(err_file()); }
  VeltRun velt(const std::string& args) {
    return run_velt(args + " --config '" + dir_.str() + "/tb/KORU98.cfg'", err_file());
  }
  TempDir dir_;
};

TEST_F(VeltDamageTest, SearchAndInfoReportTheDamagedFileAndExit3) {
  // Before any damage, search and info both exit 0 and info reports no problem, so what fails
  // below comes from the one file removed or cut.
  VeltRun r = velt("search learning");
  EXPECT_EQ(0, r.code) << err();
  // rfind at position 0 only tests whether the output begins with "2\n", the count line of the two
  // papers holding "learning".
  EXPECT_EQ(0u, r.out.rfind("2\n", 0)) << r.out;
  r = velt("info");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ(std::string::npos, r.out.find("Problem:")) << r.out;

  // With one index file removed, search exits 3 and writes the file, its meaning and error 3001 to
  // standard error.
  fs::remove(dir_.path() / "tb" / "INDEX" / "TABLES.QRN");
  r = velt("search learning");
  EXPECT_EQ(3, r.code) << err();
  EXPECT_NE(std::string::npos, err().find("INDEX/TABLES.QRN: the file is missing or cannot be opened (error 3001)"))
      << err();
  r = velt("info");
  EXPECT_EQ(3, r.code) << err();
  EXPECT_NE(std::string::npos, r.out.find("Problem:        ")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("TABLES.QRN")) << r.out;
}

TEST_F(VeltDamageTest, ACutTextFileIsReportedByTextAndInfo) {
  // Cut inside the last text, before its last bytes and its NUL.
  const fs::path text = dir_.path() / "tb" / "TEXT" / "TEXT0000.QRN";
  // find_last_not_of gives the index i of the last non-NUL byte; a size of i − 5 drops bytes i − 5
  // through i and the NUL padding after them.
  fs::resize_file(text, koru::testing::read_file(text).find_last_not_of('\0') - 5);
  VeltRun r = velt("text 3");
  EXPECT_EQ(3, r.code) << err();
  EXPECT_NE(std::string::npos, err().find("TEXT0000.QRN")) << err();
  // info also exits 3 here while still printing its report, this time as JSON, and the report
  // names the cut file.
  r = velt("info --json");
  EXPECT_EQ(3, r.code) << err();
  EXPECT_NE(std::string::npos, r.out.find("TEXT0000.QRN")) << r.out;
}

}  // namespace
