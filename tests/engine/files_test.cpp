// Component paths, alternative names and the open-file table.
#include "files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cache.h"
#include "definition.h"
#include "koru/platform/paths.h"
#include "report.h"
#include "temp_dir.h"

namespace {

using koru::testing::TempDir;

// Sets the textbase name through a definition file.
void use_textbase_name(const TempDir& dir, const std::string& name) {
  auto path = dir.write("def.ini", "[VELT]\nSIGN=S\nRELEASE=1\nTEXTBASENAME=" + name +
                                       "\nTEXTBASEVERSION=1\nTEXTBASETITLE=T\n"
                                       "LARGEMODEL=TRUE\nFULLTEXT=TRUE\n");
  ASSERT_EQ(1, velt::definition_read(path.string()));
}

// Descriptors this process has open.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the iterator's own
}

// The file FD is open on is the one at PATH.
bool names_file(int fd, const std::string& path) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string text_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "TEXT/TEXT%04d.QRN", i);
  return name;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    koru::platform::drives_set_override("D=" + dir_.str());
    use_textbase_name(dir_, "AB");
    velt::report_reset();
  }
  void TearDown() override {
    velt::files_set_location("");
    koru::platform::drives_set_override(std::nullopt);
  }
  TempDir dir_;
};

TEST_F(FilesTest, PathsFollowTheComponentTable) {
  using velt::component_key;
  velt::files_set_location("D:\\BOOKS\\");
  struct Case {
    std::uint32_t key;
    const char* path;
  };
  const Case cases[] = {
      {component_key(33, 0), "D:\\BOOKS\\INDEX\\WORDS.QRN"},
      {component_key(22, 5), "D:\\BOOKS\\INDEX\\NUMB0005.QRN"},
      {component_key(1, 18), "D:\\BOOKS\\TEXT\\TEXT0018.QRN"},
      {component_key(2, 0), "D:\\BOOKS\\PRELOAD\\PRELOAD.QRN"},
      {component_key(23, 0x1a), "D:\\BOOKS\\GRAPHICS\\PICT001a.QRN"},
      {component_key(27, 0xb), "D:\\BOOKS\\WORDS\\WILDCRDb.QRN"},
      {component_key(10, 12), "D:\\BOOKS\\INDEX\\INV00012.QRN"},
      {component_key(19, 7), "D:\\BOOKS\\TEXT\\ENTRY007.QRN"},
      {component_key(21, 3), "D:\\BOOKS\\INDEX\\WRDTXT03.QRN"},
      {component_key(41, 0), "D:\\BOOKS\\INDEX\\SNTCHEAD.QRN"},
      {component_key(22, 5) | 0x00AB0000, "D:\\BOOKS\\INDEX\\NUMB0005.QRN"},  // cache bits
      {component_key(22, 70), "D:\\BOOKS\\INDEX\\NUMB0006.QRN"},  // local-copy flag
      {component_key(42, 0), ""},
      {component_key(127, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, velt::component_path(c.key)) << std::hex << c.key;
}

TEST_F(FilesTest, TextbaseFolderComesFromThePath) {
  struct Case {
    const char* textbase;
    const char* path;
  };
  const Case cases[] = {
      {"D:\\BOOKS", "D:\\INDEX\\WORDS.QRN"},  // no trailing backslash: the root
      {"D:\\BOOKS\\base.def", "D:\\BOOKS\\INDEX\\WORDS.QRN"},
      {"D:\\", "D:\\INDEX\\WORDS.QRN"},
      {"D:", "D:\\INDEX\\WORDS.QRN"},
      {"\\SRV\\KORU\\", "\\SRV\\KORU\\INDEX\\WORDS.QRN"},
      {"/srv/koru/", "\\srv\\koru\\INDEX\\WORDS.QRN"},
      {"", "\\INDEX\\WORDS.QRN"},
  };
  for (const Case& c : cases) {
    velt::files_set_location(c.textbase);
    EXPECT_EQ(c.path, velt::component_path(velt::component_key(33, 0))) << c.textbase;
  }
  velt::files_set_location("E:\\X\\");
  EXPECT_EQ('E', velt::textbase_drive());
  EXPECT_EQ("\\X\\", velt::textbase_folder());
}

TEST(AlternativeForm, ScramblesLettersOfEachNameKeyedByTheTextbaseName) {
  struct Case {
    const char* path;
    const char* key;
    const char* scrambled;
  };
  const Case cases[] = {
      // X+A -> Z; TEXT with A,B,A,B -> VHZW; digits and the extension stay.
      {"D:\\X\\TEXT0001.QRN", "AB", "D:\\Z\\VHZW0001.QRN"},
      {"d:\\x\\text0001.qrn", "ab", "d:\\Z\\VHZW0001.qrn"},
      {"\\X\\TEXT0001.QRN", "AB", "\\Z\\VHZW0001.QRN"},  // no drive: from the start
      {"D:\\Z", "Z", "D:\\A"},                          // (26 + 26) mod 26
      {"D:\\AB1AB", "AB", "D:\\CE1CE"},                 // the key restarts after a digit
      {"D:\\X\\TEXT0001.QRN", "", "D:\\X\\TEXT0001.QRN"},  // no key: unchanged
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.scrambled, velt::alternative_form(c.path, c.key)) << c.path << " / " << c.key;
}

TEST_F(FilesTest, AlternativeNamesAreChosenOnceWhenOnlyTheyExist) {
  velt::files_set_location("D:\\BASE\\");
  const std::uint32_t text1 = velt::component_key(1, 1);
  // Nothing on disk: the plain path, still undecided.
  EXPECT_EQ("D:\\BASE\\TEXT\\TEXT0001.QRN", velt::component_path(text1));
  EXPECT_EQ(velt::NameChoice::kUndecided, velt::files_name_choice());

  // BASE -> DDUH, TEXT -> VHZW with the key AB.
  dir_.write("DDUH/VHZW/VHZW0001.QRN", "text");
  EXPECT_EQ("D:\\DDUH\\VHZW\\VHZW0001.QRN", velt::component_path(text1));
  EXPECT_EQ(velt::NameChoice::kAlternative, velt::files_name_choice());
  // From now on every path is converted without looking at the disk.
  EXPECT_EQ("D:\\DDUH\\KQFHZ\\PXOE0005.QRN", velt::component_path(velt::component_key(22, 5)));
  EXPECT_TRUE(velt::component_exists(text1));
  EXPECT_FALSE(velt::component_exists(velt::component_key(22, 5)));

  // A new location decides again; plain names win when they exist.
  velt::files_set_location("D:\\PLAIN\\");
  dir_.write("PLAIN/TEXT/TEXT0001.QRN", "text");
  EXPECT_EQ("D:\\PLAIN\\TEXT\\TEXT0001.QRN", velt::component_path(text1));
  EXPECT_EQ(velt::NameChoice::kPlain, velt::files_name_choice());
}

TEST_F(FilesTest, OpenFilesAreFoundAgainByKey) {
  velt::files_set_location("D:\\");
  dir_.write("INDEX/WORDS.QRN", "words");
  dir_.write("INDEX/TABLES.QRN", "tables");
  const std::uint32_t words = velt::component_key(33, 0);
  const int fd = velt::component_open(words);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fd, velt::component_open(words));
  EXPECT_EQ(1, velt::open_component_count());
  // A key that differs in the cache bits is another entry for the same file.
  const int fd2 = velt::component_open(words | 0x00010000);
  ASSERT_GT(fd2, 0);
  EXPECT_NE(fd, fd2);
  EXPECT_EQ(2, velt::open_component_count());

  char buf[8] = {};
  EXPECT_EQ(5, velt::file_read(fd, buf, sizeof buf));
  EXPECT_EQ("words", std::string(buf));
  EXPECT_EQ(5, velt::file_length(fd));

  velt::component_close(fd);
  EXPECT_EQ(1, velt::open_component_count());
  const int again = velt::component_open(words);
  ASSERT_GT(again, 0);
  EXPECT_EQ(2, velt::open_component_count());

  // A missing file: -1 and a fatal report, nothing recorded.
  EXPECT_EQ(-1, velt::component_open(velt::component_key(35, 0)));
  EXPECT_EQ(1, velt::report_counts().fatals);
  EXPECT_EQ(2, velt::open_component_count());
}

TEST_F(FilesTest, RunningOutOfDescriptorsClosesTheLeastRecentlyUsedFile) {
  velt::files_set_location("D:\\");
  for (int i = 0; i < 6; ++i)
    dir_.write("TEXT/TEXT000" + std::to_string(i) + ".QRN", "t");
  // Prime the first-open limit request, then leave room for three files.
  ASSERT_GT(velt::component_open(velt::component_key(1, 0)), 0);
  int probe = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(probe, 0);
  ::close(probe);
  rlimit saved{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &saved));
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(probe + 2);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));

  for (int i = 1; i < 6; ++i)
    EXPECT_GT(velt::component_open(velt::component_key(1, static_cast<std::uint32_t>(i))), 0) << i;
  EXPECT_LE(velt::open_component_count(), 3);
  // The first file was the oldest and was closed; asking again reopens it.
  EXPECT_GT(velt::component_open(velt::component_key(1, 0)), 0);
  EXPECT_EQ(0, velt::report_counts().fatals);
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(FilesTest, EveryDescriptorIsRecordedAndClosedOnce) {
  // More component files than the table has entries, opened round after
  // round as cache misses do, then through the block cache itself.
  velt::files_set_location("D:\\");
  constexpr int kFiles = 64;
  for (int i = 0; i < kFiles; ++i) dir_.write(text_name(i), "text " + std::to_string(i));
  const int before = open_descriptors();
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < kFiles; ++i) {
      const int fd = velt::component_open(velt::component_key(1, static_cast<std::uint32_t>(i)));
      ASSERT_GT(fd, 0);
      EXPECT_TRUE(names_file(fd, dir_.str() + "/" + text_name(i))) << i;
    }
    EXPECT_LE(open_descriptors() - before, 50) << "round " << round;
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kFiles; ++i)
      ASSERT_NE(nullptr, velt::cache_get(velt::component_key(1, static_cast<std::uint32_t>(i)),
                                         0, 1, 1, 4));
    EXPECT_LE(open_descriptors() - before, 50) << "cache round " << round;
  }
  velt::cache_close();
  EXPECT_EQ(50, velt::open_component_count());
  velt::files_close_all();
  EXPECT_EQ(0, velt::open_component_count());
  EXPECT_EQ(before, open_descriptors());
  velt::files_close_all();  // nothing is closed twice
  EXPECT_EQ(before, open_descriptors());
  EXPECT_EQ(0, velt::report_counts().fatals);
}

TEST_F(FilesTest, AHeldFileIsNeverClosedUnderItsHolder) {
  velt::files_set_location("D:\\");
  for (int i = 0; i < 60; ++i) dir_.write(text_name(i), "t");
  const std::string first = dir_.str() + "/" + text_name(0);
  int held_fd = -1;
  {
    // The held file is the oldest when the table fills up.
    const velt::ComponentHold held(velt::component_key(1, 0));
    held_fd = held.fd();
    ASSERT_GT(held_fd, 0);
    for (int i = 1; i < 60; ++i)
      ASSERT_GT(velt::component_open(velt::component_key(1, static_cast<std::uint32_t>(i))), 0);
    EXPECT_TRUE(names_file(held.fd(), first)) << "closed and its number given to another file";
    EXPECT_EQ(held.fd(), velt::component_open(velt::component_key(1, 0)));

    // Out of descriptors: other files give theirs back, never the held one.
    int probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &saved));
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
    for (int i = 1; i < 60; ++i) {
      const int fd = velt::component_open(velt::component_key(1, static_cast<std::uint32_t>(i)));
      EXPECT_GT(fd, 0) << i;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(names_file(held.fd(), first));

    // Closing it while held waits for the holder.
    velt::component_close(held.fd());
    EXPECT_TRUE(names_file(held.fd(), first));
  }
  // The hold has ended: the close it waited for has happened.
  EXPECT_EQ(-1, ::fcntl(held_fd, F_GETFD));
  EXPECT_EQ(0, velt::report_counts().fatals);
}

}  // namespace
