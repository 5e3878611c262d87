/*
 * Checks ProfileFile, which reads and writes keys in the sections of an INI-style file. The second
 * constructor argument is a throw flag: with 1, empty values and refused or failed writes raise
 * VeltINIException, and with 0 those calls return 0 instead. A missing key yields a default text,
 * NONE-000 unless set_default changes it. SetUp writes one file with plain, empty, quoted,
 * oversized and numeric values and maps drive D to its folder.
 */
#include "koru/config/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "koru/config/velt_ini_exception.h"
#include "koru/platform/paths.h"
#include "temp_dir.h"

namespace koru::config {
namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::drives_set_override(std::string("D=") + dir.str());
    path = dir.write("test.ini",
                     "[Main]\n"
                     "Name=Koru\n"
                     "Empty=\n"
                     "Quoted=\"  spaced value  \"\n"
                     "Twelve=12abc\n"
                     "Minus=-5\n"
                     "Word=abc\n"
                     "Huge=99999999999\n"
                     "Long=" + std::string(300, 'x') + "\n"
                     "LongInt=1234567890123456789\n")
               .string();
  }
  void TearDown() override { platform::drives_set_override(std::nullopt); }

  testing::TempDir dir;
  std::string path;
};

TEST_F(ProfileFileTest, MissingKeyGivesDefaultAndItsLength) {
  ProfileFile p(path, 1);
  p.set_section("Main");
  std::string out;
  // read_string returns the length of what it stored, here 8 for NONE-000.
  EXPECT_EQ(p.read_string("Absent", out), 8);
  EXPECT_EQ(out, "NONE-000");
  EXPECT_TRUE(p.is_default(out));
  // is_default compares with case.
  EXPECT_FALSE(p.is_default("none-000"));

  ProfileFile quiet(path, 0);
  quiet.set_default("");
  // With an empty default, a missing key gives 0 and an empty string.
  EXPECT_EQ(quiet.read_string_in("Main", "Absent", out), 0);
  EXPECT_EQ(out, "");
  // The default also applies to a file that does not exist.
  ProfileFile none((dir.path() / "none.ini").string(), 1);
  EXPECT_EQ(none.read_string_in("Main", "Name", out), 8);
  EXPECT_EQ(out, "NONE-000");
}

TEST_F(ProfileFileTest, EmptyValueThrowsOnlyWithThrowFlag) {
  std::string out = "stale";
  ProfileFile quiet(path, 0);
  // The old content of out is replaced by the empty value.
  EXPECT_EQ(quiet.read_string_in("Main", "Empty", out), 0);
  EXPECT_EQ(out, "");

  ProfileFile loud(path, 1);
  try {
    loud.read_string_in("Main", "Empty", out);
    FAIL() << "no exception";
  } catch (const VeltINIException& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(e.error(), static_cast<unsigned>(ENODATA));
    // what() names the key.
    EXPECT_NE(std::string(e.what()).find("Empty"), std::string::npos);
    VeltINIException copy = e;  // copied by value, both fields
    EXPECT_EQ(copy.path(), path);
    EXPECT_EQ(copy.error(), e.error());
  }
  // Integer reads throw on an empty value as well.
  EXPECT_THROW(loud.read_int_in("Main", "Empty"), VeltINIException);
}

TEST_F(ProfileFileTest, NamesIgnoreCaseAndQuotesAreRemoved) {
  ProfileFile p(path, 0);
  std::string out;
  // Section and key names match without regard to case, and the return is the length of the value.
  EXPECT_EQ(p.read_string_in("MAIN", "name", out), 4);
  EXPECT_EQ(out, "Koru");
  p.read_string_in("main", "QUOTED", out);
  // The surrounding quotes are removed, but the spaces inside them stay.
  EXPECT_EQ(out, "  spaced value  ");
}

TEST_F(ProfileFileTest, IntegersTakeLeadingNumberAndSaturate) {
  ProfileFile p(path, 1);
  p.set_section("Main");
  struct Case {
    const char* key;
    std::int32_t value;
  } cases[] = {
      {"Absent", 0},  // missing reads 0 even with the throw flag
      {"Twelve", 12},
      {"Minus", -5},
      {"Word", 0},
      {"Huge", 2147483647},
      {"LongInt", 2147483647},
      {"Name", 0},
  };
  // A read takes the leading digits, gives 0 when there are none, and stops at 2147483647 for
  // larger values.
  for (const auto& c : cases) EXPECT_EQ(p.read_int(c.key), c.value) << c.key;
  std::int32_t into = -1;
  // read_int_into stores the value and also returns it.
  EXPECT_EQ(p.read_int_into("Twelve", into), 12);
  EXPECT_EQ(into, 12);
}

TEST_F(ProfileFileTest, LongValuesAreCut) {
  ProfileFile p(path, 0);
  std::string out;
  // Values longer than 255 characters are cut to 255.
  EXPECT_EQ(p.read_string_in("Main", "Long", out), 255);
  EXPECT_EQ(out, std::string(255, 'x'));
  // An integer text is cut to 18 characters before conversion: the 7 is lost.
  dir.write("small.ini", "[A]\nN=" + std::string(18, '0') + "7\n");
  ProfileFile q((dir.path() / "small.ini").string(), 0);
  EXPECT_EQ(q.read_int_in("A", "N"), 0);
}

TEST_F(ProfileFileTest, WritesReadBackAndKeepOtherLines) {
  ProfileFile p(path, 1);
  p.set_section("New");
  EXPECT_NE(p.write_string("Text", "hello"), 0);
  EXPECT_NE(p.write_int("Count", -42), 0);
  // Writing into another section replaces that key and leaves the rest of the section as it was,
  // as the read of Minus shows.
  EXPECT_NE(p.write_int_in("Main", "Twelve", 13), 0);
  std::string out;
  p.read_string("Text", out);
  EXPECT_EQ(out, "hello");
  EXPECT_EQ(p.read_int("Count"), -42);
  EXPECT_EQ(p.read_int_in("Main", "Twelve"), 13);
  EXPECT_EQ(p.read_int_in("Main", "Minus"), -5);
}

TEST_F(ProfileFileTest, WritesThatWouldInjectLinesAreRefused) {
  ProfileFile quiet(path, 0);
  // A line break in the value, = in the key, ] in the section and an empty key are each refused
  // with 0.
  EXPECT_EQ(quiet.write_string_in("Main", "Name", "x\n[Evil]\nKey=1"), 0);
  EXPECT_EQ(quiet.write_string_in("Main", "A=B", "x"), 0);
  EXPECT_EQ(quiet.write_string_in("Ma]in", "A", "x"), 0);
  EXPECT_EQ(quiet.write_string_in("Main", "", "x"), 0);
  std::string out;
  EXPECT_EQ(quiet.read_string_in("Evil", "Key", out), 8);  // nothing was written
  EXPECT_EQ(quiet.read_string_in("Main", "Name", out), 4);

  ProfileFile loud(path, 1);
  try {
    loud.write_string_in("Main", "Name", "a\rb");
    FAIL() << "no exception";
  } catch (const VeltINIException& e) {
    // With the throw flag, a carriage return in the value gives EINVAL.
    EXPECT_EQ(e.error(), static_cast<unsigned>(EINVAL));
  }
}

TEST_F(ProfileFileTest, FailedWritesReturnZeroOrThrow) {
  const std::string folder = dir.str();  // a folder is not a profile file
  ProfileFile quiet(folder, 0);
  EXPECT_EQ(quiet.write_string_in("A", "B", "C"), 0);
  // A folder reads as Access::kFolder: writes fail and reads give the default.
  EXPECT_EQ(quiet.access(), ProfileFile::Access::kFolder);
  std::string out;
  EXPECT_EQ(quiet.read_string_in("A", "B", out), 8);

  ProfileFile unmapped("Q:\\NOWHERE\\X.INI", 1);
  // An unmapped drive letter gives Access::kMissing.
  EXPECT_EQ(unmapped.access(), ProfileFile::Access::kMissing);
  EXPECT_THROW(unmapped.write_int_in("A", "B", 1), VeltINIException);

  ProfileFile inside_missing((dir.path() / "no" / "such" / "x.ini").string(), 1);
  // A file whose parent folders do not exist cannot be written.
  EXPECT_THROW(inside_missing.write_string_in("A", "B", "C"), VeltINIException);
}

TEST_F(ProfileFileTest, DrivePathsAndPosixPathsReachTheSameFile) {
  std::string out;
  ProfileFile drive("D:\\TEST.INI", 0);  // drive mapped to the folder; name case differs
  EXPECT_EQ(drive.access(), ProfileFile::Access::kReadable);
  drive.read_string_in("Main", "Name", out);
  EXPECT_EQ(out, "Koru");

  ProfileFile posix(path, 0);
  EXPECT_EQ(posix.access(), ProfileFile::Access::kReadable);
  // native_path of a POSIX name is that same name.
  EXPECT_EQ(*posix.native_path(), path);

  ProfileFile relative("test.ini", 0);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The object is made before the change of folder and still finds test.ini, so a relative name is
  // resolved when the file is read.
  ASSERT_EQ(::chdir(dir.str().c_str()), 0);
  relative.read_string_in("Main", "Name", out);
  EXPECT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(out, "Koru");
}

TEST_F(ProfileFileTest, UnreadableFileIsReported) {
  // The test is skipped for root, since mode 0 would not stop root from reading the file.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ProfileFile p(path, 0);
  EXPECT_EQ(p.access(), ProfileFile::Access::kUnreadable);
  std::string out;
  // Access::kUnreadable reads like a missing file, returning the default.
  EXPECT_EQ(p.read_string_in("Main", "Name", out), 8);
}

}  // namespace
}  // namespace koru::config
