// `velt info` run as a program: output, JSON, the ways to name a textbase and
// the exit codes.
#include <sys/time.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

using koru::testing::TempDir;

// Builds a 316-byte, zero-filled PRELOAD.QRN with little-endian values at fixed offsets: NAME from
// offset 4, the highest field number at 17 and the text count at 260; replace keeps the size at
// 316.
std::string preload(const std::string& name, int highest_field, unsigned texts) {
  std::string h(316, '\0');
  // Writes the low BYTES bytes of V, lowest first; for v = 0x0300 and bytes = 2 that is 0x00, then
  // 0x03.
  auto put = [&](std::size_t at, unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  put(0, 0xFFFFFFFFu, 4);
  h.replace(4, name.size(), name);
  put(14, 0x0300, 2);
  put(16, 24, 1);
  put(17, static_cast<unsigned>(highest_field), 2);
  put(260, texts, 4);
  return h;
}

// SRCHNAME holds a double quote and the Latin-1 byte \xe9, so the tests see the quote escaped in
// JSON and the byte printed as UTF-8, \xc3\xa9; with no field 2, field 3 is the highest of two
// fields.
const char* kDefinition =
    "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=BOOKS\nTEXTBASEVERSION=1\n"
    "TEXTBASETITLE=Proceedings\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
    "[FIELD1]\nNAME=Title\nFIELDRULES=PROXIMITY,WILDCARD\nSRCHNAME=Ti\"tel\xe9\nHTML=TITLE\n"
    "[FIELD3]\nNAME=Page\nINTERNAL=PAGE\n";

class VeltInfoTest : public ::testing::Test {
 protected:
  // An environment variable named like the textbase is pointed at a scratch folder; TearDown
  // removes it again.
  void SetUp() override {
    ::setenv("BOOKS", (dir_.path() / "scratch").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
    ::unsetenv("KORU98_SETTINGS");
    dir_.write("tb/BOOKS.ini", kDefinition);
    write_preload(preload("BOOKS", 3, 42));
  }
  void TearDown() override { ::unsetenv("BOOKS"); }

  // Gives the preload a fixed modification time, so the "Textbase date" line expected below is the
  // same on every run; tm_isdst = -1 lets mktime decide daylight saving for the local zone.
  void write_preload(const std::string& bytes) {
    const auto path = dir_.write("tb/PRELOAD/PRELOAD.QRN", bytes);
    std::tm when{};
    when.tm_year = 101;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ::utimes(path.c_str(), times);
  }
  // Names the textbase directly by its definition file and its folder, with the trailing slash;
  // the next test leaves the slash out.
  std::string direct() const {
    return "info --definition '" + dir_.str() + "/tb/BOOKS.ini' --textbase '" + dir_.str() + "/tb/'";
  }
  VeltRun velt(const std::string& args) { return run_velt(args, err_path()); }
  std::string err_path() const { return dir_.str() + "/stderr.txt"; }
  std::string err() const { return koru::testing::read_file(err_path()); }

  TempDir dir_;
};

TEST_F(VeltInfoTest, PrintsTheTextbaseAndItsFields) {
  VeltRun r = velt(direct());
  EXPECT_EQ(0, r.code) << err();
  // Field 1's rules come out by name, and field 3's absent rules and search name come out as "-".
  EXPECT_EQ(
      "Textbase name:  BOOKS\n"
      "Texts:          42\n"
      "Textbase date:  1010102\n"
      "Highest field:  3\n"
      "Fields:         2\n"
      "    1  rules PROXIMITY,WILDCARD  search name Ti\"tel\xc3\xa9  role TITLE\n"
      "    3  rules -  search name -  role PAGE\n",
      r.out);

  // In JSON the absent search name is null and the rules are an empty array, and the problem list
  // is empty for this intact textbase.
  r = velt(direct() + " --json");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_EQ(
      "{\"textbase_name\":\"BOOKS\",\"texts\":42,\"textbase_date\":1010102,\"highest_field\":3,"
      "\"fields\":[{\"number\":1,\"rules\":[\"PROXIMITY\",\"WILDCARD\"],\"rule_flags\":8196,"
      "\"search_name\":\"Ti\\\"tel\xc3\xa9\",\"role\":\"TITLE\"},"
      "{\"number\":3,\"rules\":[],\"rule_flags\":0,\"search_name\":null,\"role\":\"PAGE\"}],"
      "\"problems\":[]}\n",
      r.out);
}

TEST_F(VeltInfoTest, ATextbaseFolderNeedsNoClosingSlash) {
  const VeltRun r =
      velt("info --json --definition '" + dir_.str() + "/tb/BOOKS.ini' --textbase '" + dir_.str() + "/tb'");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_NE(std::string::npos, r.out.find("\"texts\":42")) << r.out;
}

TEST_F(VeltInfoTest, FindsTheTextbaseThroughConfigurationAndSettings) {
  // The configuration names the textbase and its folder, and the settings file names the
  // configuration, so --config, --settings and KORU98_SETTINGS all open the same textbase.
  const std::string cfg = dir_.write("index.cfg", "[General Definitions]\nIndexName=BOOKS\nIndexFolder=" +
                                                      dir_.str() + "/tb\n").string();
  VeltRun r = velt("info --json --config '" + cfg + "'");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_NE(std::string::npos, r.out.find("\"texts\":42")) << r.out;

  const std::string settings =
      dir_.write("settings.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\nConfigFile=" + cfg + "\n")
          .string();
  r = velt("info --json --settings '" + settings + "'");
  EXPECT_EQ(0, r.code) << err();
  EXPECT_NE(std::string::npos, r.out.find("\"texts\":42")) << r.out;

  ::setenv("KORU98_SETTINGS", settings.c_str(), 1);
  // With no option given, the KORU98_SETTINGS variable is used; it is unset right after, so later
  // tests don't inherit it.
  r = velt("info");
  EXPECT_EQ(0, r.code) << err();
  ::unsetenv("KORU98_SETTINGS");
}

TEST_F(VeltInfoTest, UsageErrorsExitWithTwo) {
  // A definition without its folder and the reverse, three ways of naming at once, an option
  // without its value, an unknown option, no command and an unknown command.
  const std::string cases[] = {
      "info --definition x.ini",
      "info --textbase tb/",
      "info --definition x.ini --textbase tb/ --config c.cfg",
      "info --config",
      "info --frobnicate",
      "",
      "nosuchcommand",
  };
  for (const std::string& args : cases) EXPECT_EQ(2, velt(args).code) << args;
  EXPECT_EQ(0, velt("info --help").code);
}

TEST_F(VeltInfoTest, UnopenableTextbasesExitWithThree) {
  const std::string missing_def =
      "info --definition '" + dir_.str() + "/none.ini' --textbase '" + dir_.str() + "/tb/'";
  // Exit 3 means a textbase that cannot be opened, whether its definition, its configuration or
  // the settings' ConfigFile entry is missing.
  EXPECT_EQ(3, velt(missing_def).code);
  EXPECT_NE(std::string::npos, err().find("no textbase definition file")) << err();

  EXPECT_EQ(3, velt("info --config '" + dir_.str() + "/none.cfg'").code);
  dir_.write("empty-settings.ini", "[Drives]\n");
  EXPECT_EQ(3, velt("info --settings '" + dir_.str() + "/empty-settings.ini'").code);
  EXPECT_NE(std::string::npos, err().find("ConfigFile")) << err();

  // An empty preload and one a byte short of the 316 that preload() writes are both refused, and
  // PRELOAD is named in the message.
  for (std::size_t size : {std::size_t{0}, std::size_t{315}}) {
    write_preload(preload("BOOKS", 3, 42).substr(0, size));
    EXPECT_EQ(3, velt(direct()).code) << size;
    EXPECT_NE(std::string::npos, err().find("PRELOAD")) << err();
  }
}

TEST_F(VeltInfoTest, ReportsWhatStartUpToleratedAndEndsOnFatalDefinitions) {
  // A preload naming OTHER while the definition says BOOKS still opens: info exits 0 and lists the
  // mismatch as a problem.
  write_preload(preload("OTHER", 3, 42));
  VeltRun r = velt(direct() + " --json");
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.out.find("does not match the definition (textbase error 2110)"))
      << r.out;

  // FIELD9 gives the PAGE role a second time after FIELD3, and the expected message reports it
  // against field 3.
  dir_.write("tb/BOOKS.ini", std::string(kDefinition) + "[FIELD9]\nNAME=X\nINTERNAL=PAGE\n");
  // The engine ends the process on it; velt reports a textbase it cannot open.
  r = velt(direct());
  EXPECT_EQ(3, r.code);
  EXPECT_NE(std::string::npos, err().find("Error in section [FIELD9]: field 3 already defined as PAGE"))
      << err();
}

}  // namespace
