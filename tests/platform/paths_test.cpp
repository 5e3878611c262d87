/*
 * Tests the path helpers. to_internal turns slashes into backslashes, and split_path divides a
 * path into drive, directory, name and extension. to_native maps a drive letter to a folder and
 * then matches each later component against the disk regardless of case. The drive map comes from
 * drives_set_override when one is set, otherwise from the [Drives] section of the settings file.
 * The NativePaths fixture installs an override in SetUp and clears it in TearDown, so each test
 * sees only its own map.
 */
#include "koru/platform/paths.h"

#include <gtest/gtest.h>

#include "env_guard.h"
#include "koru/platform/settings.h"
#include "temp_dir.h"

namespace koru::platform {
namespace {

using testing::EnvGuard;
using testing::TempDir;

TEST(Paths, ToInternal) {
  // Only the separators change; drive letters, case and trailing separators stay as given.
  EXPECT_EQ(to_internal("/srv/koru/base/"), "\\srv\\koru\\base\\");
  EXPECT_EQ(to_internal("D:\\BOOKS\\"), "D:\\BOOKS\\");
  EXPECT_EQ(to_internal("rel/x.ini"), "rel\\x.ini");
  EXPECT_EQ(to_internal(""), "");
}

// The extension starts at the last dot of the final part, so "archive.tar.gz" gives "archive.tar"
// and ".gz", and ".profile" is all extension. Both '/' and '\\' end the directory part.
TEST(Paths, SplitPathLikeTheRuntimeLibrary) {
  struct Case {
    const char* path;
    PathParts parts;
  } cases[] = {
      {"D:\\BOOKS\\INDEX\\WORDS.QRN", {"D:", "\\BOOKS\\INDEX\\", "WORDS", ".QRN"}},
      {"D:WORDS.QRN", {"D:", "", "WORDS", ".QRN"}},
      {"\\a.b\\name", {"", "\\a.b\\", "name", ""}},
      {"archive.tar.gz", {"", "", "archive.tar", ".gz"}},
      {"D:\\", {"D:", "\\", "", ""}},
      {".profile", {"", "", "", ".profile"}},
      {"mixed/sep\\x.", {"", "mixed/sep\\", "x", "."}},
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.parts.drive) << c.path;
    EXPECT_EQ(p.dir, c.parts.dir) << c.path;
    EXPECT_EQ(p.name, c.parts.name) << c.path;
    EXPECT_EQ(p.ext, c.parts.ext) << c.path;
  }
}

class NativePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("cd/BOOKS/INDEX/NUMB0005.QRN", "x");
    dir.write("cd/BOOKS/Text/text0018.qrn", "x");
    // Entries are split at ';' with spaces trimmed, so " e = .../BOOKS " maps E. "junk" has no '='
    // and is ignored, and "X=" has an empty folder, which leaves X unmapped.
    drives_set_override("D=" + root + "/cd/; e = " + root + "/cd/BOOKS ;junk;X=");
  }
  void TearDown() override { drives_set_override(std::nullopt); }

  TempDir dir;
  // root is read from dir, so dir must stay declared first, because members are initialized in
  // declaration order.
  std::string root = dir.str();
};

// "D:" gives the folder without its trailing slash, while "E:\\TEXT\\" keeps one. An unmapped
// letter or an embedded NUL gives nullopt. A path with no drive is taken as an absolute native
// path, where ".." stops at "/".
TEST_F(NativePaths, MapsDrivesAndFindsNamesInAnyCase) {
  struct Case {
    std::string internal;
    std::optional<std::string> native;
  } cases[] = {
      {"D:\\BOOKS\\INDEX\\NUMB0005.QRN", root + "/cd/BOOKS/INDEX/NUMB0005.QRN"},
      {"d:\\books\\index\\numb0005.qrn", root + "/cd/BOOKS/INDEX/NUMB0005.QRN"},
      {"D:\\BOOKS\\TEXT\\TEXT0018.QRN", root + "/cd/BOOKS/Text/text0018.qrn"},
      {"E:\\TEXT\\", root + "/cd/BOOKS/Text/"},
      {"D:", root + "/cd"},
      {"D:BOOKS", root + "/cd/BOOKS"},
      // No match: the missing part keeps its case, found parts are corrected.
      {"D:\\books\\NEW\\File.TMP", root + "/cd/BOOKS/NEW/File.TMP"},
      // ".." stops at the drive's root, as it does on the original system.
      {"D:\\..\\..\\BOOKS\\INDEX\\..\\TEXT\\.\\TEXT0018.QRN", root + "/cd/BOOKS/Text/text0018.qrn"},
      {"C:\\BOOKS\\x", std::nullopt},
      {"X:\\x", std::nullopt},
      {std::string("D:\\BOOKS\0\\..\\..", 15), std::nullopt},
      {"\\srv\\..\\..\\etc", "/etc"},
      {to_internal(root + "/cd/books/index/numb0005.qrn"), root + "/cd/BOOKS/INDEX/NUMB0005.QRN"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_native(c.internal), c.native) << c.internal;
}

TEST_F(NativePaths, RelativePathsStayRelative) {
  std::string cwd = std::filesystem::current_path().string();
  // The test changes the process working directory and restores it at the end; relative input is
  // matched against that directory and stays relative, with ".." passed through.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(to_native("cd\\books\\index"), "cd/BOOKS/INDEX");
  EXPECT_EQ(to_native("..\\x"), "../x");
  std::filesystem::current_path(cwd);
}

// When several entries match regardless of case, the exact spelling wins. Failing that, the
// smallest in byte order wins: "MIXED" sorts before "Mixed" because 'I' is below 'i'.
TEST_F(NativePaths, PrefersTheExactNameAmongSeveral) {
  dir.write("cd/Mixed/a", "1");
  dir.write("cd/MIXED/a", "2");
  EXPECT_EQ(to_native("D:\\MIXED\\A"), root + "/cd/MIXED/a");
  EXPECT_EQ(to_native("D:\\mixed\\A"), root + "/cd/MIXED/a");  // smallest of the two matches
}

// Without an override, the map comes from [Drives] in the file KORU98_SETTINGS names. Letters
// match regardless of case, surrounding quotes are removed, "E=" leaves E unmapped, and
// drive_letters lists only mapped letters, uppercase and sorted. An override then replaces the
// settings map entirely, so D disappears and "g=/g;A=/a" lists A before G.
TEST(DriveMap, ReadsTheSettingsWithoutOverride) {
  TempDir dir;
  EnvGuard env;
  std::string path = dir.write("s.ini", "[Drives]\nd = /media/cdrom/\nE=\nf=\"/srv/with space\"\n").string();
  env.set("KORU98_SETTINGS", path);
  drives_set_override(std::nullopt);
  EXPECT_EQ(drive_folder('D'), "/media/cdrom");
  EXPECT_EQ(drive_folder('d'), "/media/cdrom");
  EXPECT_EQ(drive_folder('E'), std::nullopt);
  EXPECT_EQ(drive_folder('F'), "/srv/with space");
  EXPECT_EQ(drive_folder('G'), std::nullopt);
  EXPECT_EQ(drive_folder('1'), std::nullopt);
  EXPECT_EQ(drive_letters(), (std::vector<char>{'D', 'F'}));
  drives_set_override("g=/g;A=/a");
  EXPECT_EQ(drive_folder('D'), std::nullopt);
  EXPECT_EQ(drive_folder('g'), "/g");
  EXPECT_EQ(drive_letters(), (std::vector<char>{'A', 'G'}));
  drives_set_override(std::nullopt);
}

}  // namespace
}  // namespace koru::platform
