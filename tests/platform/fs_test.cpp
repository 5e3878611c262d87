/*
 * Tests the platform file-system helpers against a temporary folder: existence checks, drive kinds
 * from file-system magic numbers, free space, local modification time, the executable's folder,
 * the open-file limit, share-mode opens whose conflicts fail with EACCES, folder creation and
 * private per-user folders chosen from environment variables. Tests that change process limits or
 * the time zone put them back before they end, and EnvGuard carries the environment changes.
 */
#include "koru/platform/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "env_guard.h"
#include "temp_dir.h"

namespace koru::platform {
namespace {

using testing::EnvGuard;
using testing::TempDir;
using testing::read_file;

// file_exists holds only for regular files and folder_exists only for folders; a path below a file
// is neither.
TEST(FileSystem, ExistenceQueries) {
  TempDir dir;
  std::string file = dir.write("f.txt", "x").string();
  std::string missing = dir.str() + "/none";
  EXPECT_TRUE(file_exists(file));
  EXPECT_FALSE(folder_exists(file));
  EXPECT_FALSE(file_exists(dir.str()));
  EXPECT_TRUE(folder_exists(dir.str()));
  EXPECT_TRUE(path_exists(file) && path_exists(dir.str()));
  EXPECT_FALSE(path_exists(missing) || file_exists(missing) || folder_exists(missing));
  EXPECT_FALSE(file_exists(file + "/below"));
}

TEST(FileSystem, DriveTypes) {
  struct Case {
    unsigned long magic;
    int type;
  } cases[] = {
      {0x9660, kDriveCdRom},        {0x15013346, kDriveCdRom},   {0x01021994, kDriveRamDisk},
      {0x858458f6, kDriveRamDisk},  {0x6969, kDriveNetwork},     {0xFF534D42, kDriveNetwork},
      {0xFE534D42, kDriveNetwork},  {0x517B, kDriveNetwork},     {0xEF53, kDriveFixed},
      {0x58465342, kDriveFixed},    {0x794C7630, kDriveFixed},
  };
  // Each known magic number maps to one drive kind.
  for (const Case& c : cases) EXPECT_EQ(drive_type_of_fs(c.magic), c.type) << std::hex << c.magic;

  // A path that does not exist yet is judged by the folder it will be in.
  TempDir dir;
  EXPECT_EQ(drive_type(dir.str() + "/not/yet/QRN$0000.TMP"), drive_type(dir.str()));
  // The shared-memory folder is checked only on systems that have it.
  if (folder_exists("/dev/shm")) {
    EXPECT_EQ(drive_type("/dev/shm/x"), drive_type("/dev/shm"));
  }
}

TEST(FileSystem, FreeSpace) {
  TempDir dir;
  auto kb = free_space_kb(dir.str());
  ASSERT_TRUE(kb.has_value());
  EXPECT_GT(*kb, 0u);
  // A path that does not exist yet still gets an answer, judged like drive_type by the folder it
  // will be in.
  EXPECT_EQ(free_space_kb(dir.str() + "/not/yet").has_value(), true);
}

TEST(FileSystem, ModifiedTimeIsLocal) {
  TempDir dir;
  EnvGuard env;
  // tzset makes the C library reread TZ, so it must follow each change of the variable.
  env.set("TZ", "UTC-2");  // two hours east of UTC
  ::tzset();
  std::string file = dir.write("f", "x").string();
  const struct timespec times[2] = {{0, 0}, {946684800 /* 2000-01-01 00:00 UTC */, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto tm = modified_local(file);
  ASSERT_TRUE(tm);
  // Local time is 02:00 on the first day of 2000; tm_year counts from 1900 and tm_mon from zero.
  EXPECT_EQ(tm->tm_year, 100);
  EXPECT_EQ(tm->tm_mon, 0);
  EXPECT_EQ(tm->tm_mday, 1);
  EXPECT_EQ(tm->tm_hour, 2);
  EXPECT_FALSE(modified_local(dir.str() + "/none"));
  env.set("TZ", std::nullopt);
  ::tzset();
}

TEST(FileSystem, ExecutableDir) {
  std::string d = executable_dir();
  EXPECT_TRUE(folder_exists(d));
  // The folder is given without a trailing slash, and the test binary itself must be found in it.
  EXPECT_NE(d.back(), '/');
  EXPECT_TRUE(file_exists(d + "/platform_fs_test"));
}

TEST(FileSystem, RaisesTheOpenFileLimit) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The soft limit cannot be raised above the hard limit, so a hard limit under 64 makes the test
  // meaningless.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 64) GTEST_SKIP() << "hard limit too low";
  struct rlimit low = saved;
  low.rlim_cur = 20;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // The soft limit of 20 is raised to exactly the 50 asked for.
  ensure_open_file_limit(50);
  struct rlimit now {};
  ::getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, 50u);
  ensure_open_file_limit(30);  // never lowers
  ::getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, 50u);
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

// Deny-write opens coexist; deny-read-write conflicts with any other deny mode; deny-none coexists
// with deny-read-write in either order. A refused open returns -1 with errno EACCES.
TEST(FileSystem, ShareModesConflictAsAccessDenied) {
  TempDir dir;
  std::string file = dir.write("QRN$0000.TMP", "held data").string();
  struct Case {
    Share first, second;
    bool second_opens;
  } cases[] = {
      {Share::kDenyWrite, Share::kDenyWrite, true},
      {Share::kDenyWrite, Share::kDenyReadWrite, false},
      {Share::kDenyReadWrite, Share::kDenyWrite, false},
      {Share::kDenyReadWrite, Share::kDenyReadWrite, false},
      {Share::kDenyReadWrite, Share::kDenyNone, true},
      {Share::kDenyNone, Share::kDenyReadWrite, true},
  };
  for (const Case& c : cases) {
    int a = open_shared(file, O_RDONLY, c.first);
    ASSERT_GE(a, 0);
    errno = 0;
    int b = open_shared(file, O_RDONLY, c.second);
    EXPECT_EQ(b >= 0, c.second_opens) << int(c.first) << " " << int(c.second);
    if (b < 0) {
      EXPECT_EQ(errno, EACCES);
    }
    if (b >= 0) ::close(b);
    ::close(a);
  }

  // A second instance that is refused must not have truncated the holder's file.
  int holder = open_shared(file, O_RDWR | O_CREAT | O_TRUNC, Share::kDenyReadWrite);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::write(holder, "mine", 4), 4);
  EXPECT_EQ(open_shared(file, O_RDWR | O_CREAT | O_TRUNC, Share::kDenyReadWrite), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read_file(file), "mine");
  ::close(holder);
  // Closing releases the lock; the truncation asked for then happens.
  int next = open_shared(file, O_RDWR | O_CREAT | O_TRUNC, Share::kDenyReadWrite);
  ASSERT_GE(next, 0);
  EXPECT_EQ(read_file(file), "");
  // The returned descriptor is closed on exec.
  EXPECT_NE(::fcntl(next, F_GETFD) & FD_CLOEXEC, 0);
  ::close(next);

  errno = 0;
  // Opening a missing file without O_CREAT reports ENOENT.
  EXPECT_EQ(open_shared(dir.str() + "/none", O_RDONLY, Share::kDenyWrite), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystem, TooManyOpenFilesIsReported) {
  TempDir dir;
  std::string file = dir.write("f", "x").string();
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> fds;
  struct rlimit low = saved;
  // With a soft limit of 16, opens go on until one fails, which must report EMFILE; the
  // descriptors are closed before the limit is restored.
  low.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  int fd;
  while ((fd = open_shared(file, O_RDONLY, Share::kDenyWrite)) >= 0) fds.push_back(fd);
  EXPECT_EQ(errno, EMFILE);
  for (int f : fds) ::close(f);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(fds.empty());
}

TEST(FileSystem, MakeFolders) {
  TempDir dir;
  // Doubled and trailing slashes are accepted and every missing level is created.
  make_folders(dir.str() + "/a//b/c/");
  EXPECT_TRUE(folder_exists(dir.str() + "/a/b/c"));
  make_folders(dir.str() + "/a/b/d");
  EXPECT_TRUE(folder_exists(dir.str() + "/a/b/d"));
  dir.write("file", "x");
  // A file blocking the path makes creation fail without an error and leaves the file as it was;
  // an empty path does nothing.
  make_folders(dir.str() + "/file/sub");  // fails quietly
  EXPECT_TRUE(file_exists(dir.str() + "/file"));
  make_folders("");
}

class PrivateFolders : public ::testing::Test {
 protected:
  // Each test gets its own runtime and temporary folders below the temporary directory;
  // XDG_CACHE_HOME is unset so the fallback uses HOME.
  void SetUp() override {
    env.set("XDG_RUNTIME_DIR", dir.str() + "/run");
    env.set("TMPDIR", dir.str() + "/tmp");
    env.set("XDG_CACHE_HOME", std::nullopt);
    env.set("HOME", dir.str() + "/home");
    std::filesystem::create_directories(dir.path() / "run");
    std::filesystem::create_directories(dir.path() / "tmp");
  }
  // lstat reports the link itself for a symlink; only permission bits are kept.
  static unsigned mode_of(const std::string& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  EnvGuard env;
  TempDir dir;
};

// The base is the runtime folder plus "koru98" plus the name, each created with mode 0700.
TEST_F(PrivateFolders, ScratchBaseUnderTheRuntimeFolder) {
  auto base = private_scratch_base("BOOKS");
  ASSERT_TRUE(base);
  EXPECT_EQ(*base, dir.str() + "/run/koru98/BOOKS");
  EXPECT_EQ(mode_of(dir.str() + "/run/koru98"), 0700u);
  EXPECT_EQ(mode_of(*base), 0700u);
  EXPECT_EQ(private_scratch_base("BOOKS"), base);  // a second start finds it again
  // Names are made safe: "/" becomes "_", and the names ".." and "" get a leading "_".
  EXPECT_EQ(private_scratch_base("../x"), dir.str() + "/run/koru98/.._x");
  EXPECT_EQ(private_scratch_base(".."), dir.str() + "/run/koru98/_..");
  EXPECT_EQ(private_scratch_base(""), dir.str() + "/run/koru98/_");
}

// Without a runtime folder, or with a relative one, the base goes under TMPDIR in a folder
// suffixed with the effective user id.
TEST_F(PrivateFolders, ScratchBaseInTheTemporaryFolder) {
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  std::string expected = dir.str() + "/tmp/koru98-" + std::to_string(::geteuid()) + "/BOOKS";
  EXPECT_EQ(private_scratch_base("BOOKS"), expected);
  env.set("XDG_RUNTIME_DIR", "relative");  // not a base folder
  EXPECT_EQ(private_scratch_base("BOOKS"), expected);
}

// A folder anyone can write to, a symlink in its place and a folder owned by another user are all
// refused, and nothing is created inside them.
TEST_F(PrivateFolders, RefusesFoldersOthersCanReach) {
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  std::string planted = dir.str() + "/tmp/koru98-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
  EXPECT_EQ(private_scratch_base("BOOKS"), std::nullopt);
  EXPECT_FALSE(path_exists(planted + "/BOOKS"));

  ASSERT_EQ(::rmdir(planted.c_str()), 0);
  std::string elsewhere = dir.str() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), planted.c_str()), 0);
  EXPECT_EQ(private_scratch_base("BOOKS"), std::nullopt);
  EXPECT_FALSE(path_exists(elsewhere + "/BOOKS"));
  ASSERT_EQ(::unlink(planted.c_str()), 0);

  if (::geteuid() == 0) {  // only root can hand a folder to another user
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(private_scratch_base("BOOKS"), std::nullopt);
  }
}

// The runtime folder is the runtime directory plus "koru98"; without one it falls back to
// XDG_CACHE_HOME or to HOME/.cache, created with mode 0700.
TEST_F(PrivateFolders, RuntimeDir) {
  EXPECT_EQ(private_runtime_dir(), dir.str() + "/run/koru98");
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(private_runtime_dir(), dir.str() + "/home/.cache/koru98");
  EXPECT_EQ(mode_of(dir.str() + "/home/.cache/koru98"), 0700u);
  env.set("XDG_CACHE_HOME", dir.str() + "/cache");
  EXPECT_EQ(private_runtime_dir(), dir.str() + "/cache/koru98");
}

}  // namespace
}  // namespace koru::platform
