// The scratch file: its folder and name, creation, refusal and start-up.
#include "scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "definition.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "report.h"
#include "temp_dir.h"

namespace {

using koru::testing::TempDir;

// Textbase SCRTEST, with the scratch base from the environment variable of
// that name when BASE is given, else from the private folder below the
// fixture's runtime folder.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto def = dir_.write("def.ini",
                          "[VELT]\nSIGN=S\nRELEASE=1\nTEXTBASENAME=SCRTEST\nTEXTBASEVERSION=1\n"
                          "TEXTBASETITLE=T\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n");
    ASSERT_EQ(1, velt::definition_read(def.string()));
    std::filesystem::create_directories(dir_.path() / "runtime");
    ::setenv("XDG_RUNTIME_DIR", (dir_.path() / "runtime").c_str(), 1);
    ::unsetenv("SCRTEST");
    velt::report_reset();
  }
  void TearDown() override { ::unsetenv("SCRTEST"); }
  void use_base(const std::string& base) { ::setenv("SCRTEST", base.c_str(), 1); }
  TempDir dir_;
};

TEST(ScratchName, FourLowerCaseHexDigits) {
  EXPECT_EQ("QRN$0000.TMP", velt::scratch_file_name(0));
  EXPECT_EQ("QRN$00ab.TMP", velt::scratch_file_name(0xab));
  EXPECT_EQ("QRN$ffff.TMP", velt::scratch_file_name(0xffff));
}

TEST_F(ScratchTest, FolderComesFromTheEnvironmentOrThePrivateBase) {
  const std::string base = dir_.str() + "/scratch";
  struct Case {
    std::string env;
    std::string path;
  };
  const Case cases[] = {
      {base, base + "/QRN$0007.TMP"},
      {base + "/", base + "/QRN$0007.TMP"},  // trailing separator dropped
      {"", dir_.str() + "/runtime/koru98/SCRTEST/QRN$0007.TMP"},
      {"S:", dir_.str() + "/SCRTEST/QRN$0007.TMP"},  // a bare drive gets the name
      {"S:\\", dir_.str() + "/QRN$0007.TMP"},        // a drive root stays
      {"S:\\tmp\\", dir_.str() + "/tmp/QRN$0007.TMP"},
  };
  koru::platform::drives_set_override("S=" + dir_.str());
  for (const Case& c : cases) {
    if (c.env.empty()) ::unsetenv("SCRTEST");
    else use_base(c.env);
    EXPECT_EQ(c.path, velt::scratch_path(7).value_or("<none>")) << c.env;
  }
  koru::platform::drives_set_override(std::nullopt);
  // A base that names a file cannot hold the scratch file.
  dir_.write("plain-file", "x");
  use_base(dir_.str() + "/plain-file");
  EXPECT_FALSE(velt::scratch_path(0).has_value());
}

TEST_F(ScratchTest, CreatesFoldersAndAnExclusiveFile) {
  const std::string base = dir_.str() + "/a/b/c";
  use_base(base);
  const std::uint16_t n = velt::scratch_counter();
  const int fd = velt::scratch_create();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(base + "/" + velt::scratch_file_name(n)));
  EXPECT_EQ(n + 1, velt::scratch_counter());
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::perms::none, fs::status(base + "/" + velt::scratch_file_name(n)).permissions() &
                                 (fs::perms::group_all | fs::perms::others_all));
  // Another holder of a file (another process) keeps it, untouched: the
  // engine takes the name after it.
  const std::uint16_t held_n = velt::scratch_counter();
  const std::string next = base + "/" + velt::scratch_file_name(held_n);
  const int holder = koru::platform::open_shared(next, O_RDWR | O_CREAT, koru::platform::Share::kDenyReadWrite);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(4, ::write(holder, "held", 4));
  const int second = velt::scratch_create();
  ASSERT_GE(second, 0);
  EXPECT_EQ(4, std::filesystem::file_size(next));
  EXPECT_TRUE(std::filesystem::is_regular_file(base + "/" + velt::scratch_file_name(held_n + 1)));
  ::close(second);
  ::close(holder);
  ::close(fd);
}

TEST_F(ScratchTest, PlantedLinksAndFilesOfOthersAreNeverWritten) {
  // A shared folder (sticky, open to all) where the next names are taken:
  // a link to a file we must not touch, then a file of someone else.
  namespace fs = std::filesystem;
  const fs::path shared = dir_.path() / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  use_base(shared.string());
  const std::uint16_t n = velt::scratch_counter();
  const fs::path victim = dir_.write("victim", "precious");
  fs::create_symlink(victim, shared / velt::scratch_file_name(n));
  const fs::path foreign = dir_.write("shared/" + velt::scratch_file_name(n + 1), "theirs");
  if (::geteuid() == 0) {
    ASSERT_EQ(0, ::chown(foreign.c_str(), 65534, 65534));
  } else {
    ASSERT_EQ(0, ::link(foreign.c_str(), (dir_.path() / "second-name").c_str()));  // not ours alone
  }
  const int fd = velt::scratch_create();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(5, ::write(fd, "dirty", 5));
  EXPECT_EQ("precious", koru::testing::read_file(victim));
  EXPECT_EQ("theirs", koru::testing::read_file(foreign));
  EXPECT_TRUE(fs::is_symlink(shared / velt::scratch_file_name(n)));
  EXPECT_EQ(5u, fs::file_size(shared / velt::scratch_file_name(n + 2)));
  ::close(fd);

  // A file of ours left by an earlier run is taken over and emptied.
  const fs::path old = dir_.write("shared/" + velt::scratch_file_name(velt::scratch_counter()), "old");
  const int again = velt::scratch_create();
  ASSERT_GE(again, 0);
  EXPECT_EQ(0u, fs::file_size(old));
  ::close(again);
}

TEST_F(ScratchTest, AFolderOpenToOthersWithoutStickyBitIsRefused) {
  namespace fs = std::filesystem;
  const fs::path open = dir_.path() / "open";
  fs::create_directories(open);
  fs::permissions(open, fs::perms::all);
  use_base(open.string());
  const int fd = velt::scratch_create();
  ASSERT_GE(fd, 0) << "a folder of our own is made instead";
  EXPECT_TRUE(fs::is_empty(open));
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const fs::path made = fs::read_symlink(link);
  EXPECT_NE(open, made.parent_path());
  struct stat st {};
  ASSERT_EQ(0, ::stat(made.parent_path().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  EXPECT_EQ(::geteuid(), st.st_uid);
  ::close(fd);
  fs::remove_all(made.parent_path());
}

TEST_F(ScratchTest, GivesUpWhenNoNameCanBeCreated) {
  dir_.write("blocker", "x");
  use_base(dir_.str() + "/blocker/sub");  // a folder below a file: never creatable
  const std::uint16_t before = velt::scratch_counter();
  EXPECT_EQ(-1, velt::scratch_create());
  const int tried = static_cast<std::uint16_t>(velt::scratch_counter() - before);
  EXPECT_GT(tried, 1);
  EXPECT_LE(tried, 64);
}

TEST_F(ScratchTest, StartUpReportsAMissingScratchFileAndRetriesLater) {
  dir_.write("plain-file", "x");
  use_base(dir_.str() + "/plain-file");
  velt::files_start();
  EXPECT_EQ(-1, velt::scratch_descriptor());
  EXPECT_EQ("", velt::scratch_folder_native());
  EXPECT_EQ(1, velt::report_counts().file_errors);
  EXPECT_STREQ("temporary file", velt::report_counts().last_file_error);
  EXPECT_EQ(1, velt::report_counts().fatals);

  use_base(dir_.str() + "/good");
  velt::files_start();
  const int fd = velt::scratch_descriptor();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dir_.str() + "/good", velt::scratch_folder_native());
  EXPECT_NE(0, velt::scratch_drive_flag());
  EXPECT_GT(velt::scratch_free_kb(), 0u);
  // A further start keeps the file it has.
  velt::files_start();
  EXPECT_EQ(fd, velt::scratch_descriptor());
}

}  // namespace
