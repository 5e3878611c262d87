// Creating files in folders others may share: planted links, files of
// someone else, folders open to others, and what is written or left.
#include "koru/platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using koru::platform::create_file;
using koru::platform::Existing;
using koru::platform::ReplacingFile;
using koru::testing::read_file;

// What may already be at the path, set up by the cases below.
enum class There { kNothing, kOwnFile, kLinkToVictim, kDanglingLink, kOthersFile, kFolder };

// Each test gets a temporary folder holding "folder", where "out" is made, and a "victim" file
// outside it that no case may change.
class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    victim_ = dir_.write("victim", "precious");
  }

  // Puts WHAT at the path; for a file of someone else, as root a file owned
  // by nobody, otherwise one with a second name (not ours alone).
  void plant(There what) {
    switch (what) {
      case There::kNothing: break;
      case There::kOwnFile: dir_.write("folder/out", "old"); break;
      case There::kLinkToVictim: fs::create_symlink(victim_, path_); break;
      case There::kDanglingLink: fs::create_symlink(dir_.path() / "nowhere", path_); break;
      case There::kOthersFile:
        dir_.write("folder/out", "theirs");
        // When not root, the hard link gives the file a second name, which is the "not ours alone"
        // case. It is made in dir_, outside folder_, so entries() does not count it, and each case
        // removes it first.
        if (::geteuid() == 0) {
          ASSERT_EQ(0, ::chown(path_.c_str(), 65534, 65534));
        } else {
          ASSERT_EQ(0, ::link(path_.c_str(), (dir_.path() / "other-name").c_str()));
        }
        break;
      case There::kFolder: fs::create_directory(path_); break;
    }
  }

  void expect_untouched() {
    EXPECT_EQ("precious", read_file(victim_));
    // "nowhere" must not appear, since creating a file by following the dangling link would make
    // it.
    EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
  }

  // Nothing but the planted entry and what was written is left behind.
  std::size_t entries() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++n;
    return n;
  }

  koru::testing::TempDir dir_;
  fs::path folder_ = dir_.path() / "folder";
  // folder_ and path_ depend on dir_, so the declaration order of these members must stay.
  std::string path_ = (folder_ / "out").string();
  fs::path victim_;
};

// Only an empty path or a file of our own may be opened by kReuse or replaced by ReplacingFile. A
// link, a folder or a file that is not ours alone is refused, with the path named and the entry
// left as it was.
TEST_F(SafeFile, WhatIsAlreadyThereDecidesBetweenWritingAndRefusing) {
  struct Case {
    const char* name;
    There there;
    bool reuse_opens;  // create_file with Existing::kReuse
    bool replaced;     // ReplacingFile
  };
  const Case cases[] = {
      {"nothing", There::kNothing, true, true},
      {"a file of ours", There::kOwnFile, true, true},
      {"a link to another file", There::kLinkToVictim, false, false},
      {"a link to nothing", There::kDanglingLink, false, false},
      {"a file of someone else", There::kOthersFile, false, false},
      {"a folder", There::kFolder, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(dir_.path() / "other-name");
    fs::create_directories(folder_);
    plant(c.there);
    const fs::file_status before = fs::symlink_status(path_);

    const koru::platform::SafeFile f = create_file(path_, O_WRONLY, 0600, Existing::kReuse);
    EXPECT_EQ(c.reuse_opens, static_cast<bool>(f)) << f.error;
    if (f) {
      ASSERT_EQ(3, ::write(f.fd, "NEW", 3));
      ::close(f.fd);
      EXPECT_EQ("NEW", read_file(path_));  // in place: the rest is kept
    } else {
      EXPECT_NE(std::string::npos, f.error.find(path_)) << "the refusal names the path";
      EXPECT_EQ(before.type(), fs::symlink_status(path_).type());
    }
    expect_untouched();

    const koru::platform::SafeFile fresh = create_file(path_, O_WRONLY, 0600, Existing::kRefuse);
    // kRefuse always fails here: after the kReuse step either a file now exists or the planted
    // entry is still there.
    EXPECT_FALSE(fresh) << "only a new file will do, and there is one now or something else";

    ReplacingFile r(path_);
    EXPECT_EQ(c.replaced, r.ok()) << r.error();
    if (r.ok()) {
      r.stream() << "replaced";
      EXPECT_TRUE(r.commit()) << r.error();
      EXPECT_EQ("replaced", read_file(path_));
      // After commit the path is a regular file itself, not a link.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path_)));
    } else {
      EXPECT_NE(std::string::npos, r.error().find(path_)) << r.error();
      // Refusals report EPERM, unlike the ENOENT of a missing folder at 632.
      EXPECT_EQ(EPERM, r.error_code());
    }
    expect_untouched();
    // One entry means only the planted entry or the written file is left, with no temporary file.
    EXPECT_EQ(1u, entries()) << "no fresh file left behind";
  }
}

// A folder writable by group or others is refused unless it has the sticky bit, by both
// create_file and write_file_replacing, and the message names the folder; fs::perms::all covers
// all nine permission bits.
TEST_F(SafeFile, FoldersOpenToOthersNeedTheStickyBit) {
  struct Case {
    fs::perms perms;
    bool usable;
  };
  const Case cases[] = {
      {fs::perms::owner_all, true},
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, true},
      {fs::perms::all, false},
      {fs::perms::owner_all | fs::perms::group_all, false},
      {fs::perms::all | fs::perms::sticky_bit, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, c.perms);
    SCOPED_TRACE(static_cast<int>(c.perms));
    const koru::platform::SafeFile f = create_file(path_, O_RDWR, 0600, Existing::kRefuse);
    EXPECT_EQ(c.usable, static_cast<bool>(f));
    if (f) {
      ::close(f.fd);
    } else {
      EXPECT_NE(std::string::npos, f.error.find(folder_.string())) << f.error;
    }
    // The file is removed so write_file_replacing starts from an empty path.
    fs::remove(path_);
    std::string error;
    EXPECT_EQ(c.usable, koru::platform::write_file_replacing(path_, "x", &error));
    if (!c.usable) {
      EXPECT_NE(std::string::npos, error.find(folder_.string())) << error;
    }
  }
}

TEST_F(SafeFile, AReplacementNotCommittedLeavesTheOldFile) {
  dir_.write("folder/out", "old");
  {
    // The ReplacingFile is destroyed without commit, which must drop the new content and leave no
    // second file.
    ReplacingFile r(path_);
    ASSERT_TRUE(r.ok());
    r.stream() << "half";
  }
  EXPECT_EQ("old", read_file(path_));
  EXPECT_EQ(1u, entries());

  // A new file gets the mode asked for, less the umask.
  fs::remove(path_);
  // umask returns the previous mask, restored right after, so 0666 less 022 gives 0644.
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(koru::platform::write_file_replacing(path_, "new", nullptr, 0666));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(0, ::stat(path_.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777u);
  EXPECT_EQ("new", read_file(path_));

  // A missing folder is not there, not refused.
  ReplacingFile missing((dir_.path() / "none" / "out").string());
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(ENOENT, missing.error_code());
}

}  // namespace
