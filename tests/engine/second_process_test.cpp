// Two processes on one textbase at once: each gets a scratch file and a
// spill file of its own, and the same search gives both the same, correct
// answer, whoever came first. Both run in child processes, so that neither
// inherits a scratch file from the test process.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_file.h"
#include "team_textbase.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

namespace fs = std::filesystem;

// The textbase's hits for the proximity query, whose merge needs the
// spill file.
int search_hits() {
  const VELT_RESULTLIST list = VELT_search(1, koru::testing::kTeamQuery, 0);
  const int n = VELT_countresults(list);
  VELT_resultlist_destroy(list);
  return n;
}

struct Outcome {
  int first = -1;   // hits of the search before the other process ran
  int second = -1;  // and after
  bool scratch = false;
  char folder[256] = {};
};

bool receive(int fd, void* out, std::size_t n) {
  return ::read(fd, out, n) == static_cast<ssize_t>(n);
}
void send(int fd, const void* bytes, std::size_t n) {
  [[maybe_unused]] ssize_t written = ::write(fd, bytes, n);
}

class SecondProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "run");
    ::setenv("XDG_RUNTIME_DIR", (dir_.path() / "run").c_str(), 1);
    std::string error;
    definition_ = koru::testing::write_team_textbase(dir_.str() + "/tb", &error);
    ASSERT_FALSE(definition_.empty()) << error;
    textbase_ = dir_.str() + "/tb/";
  }

  // A process that starts the engine after a byte on WAIT_FD, searches,
  // sends a byte on GO_FD, waits for a second byte and searches again;
  // its outcome goes to RESULT_FD.
  pid_t start_process(int wait_fd, int go_fd, int result_fd) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    Outcome o;
    char c = 0;
    if (receive(wait_fd, &c, 1) &&
        VELT_init_no_callbacks(definition_.c_str(), textbase_.c_str()) == 1) {
      o.scratch = velt::scratch_descriptor() >= 0;
      const std::string folder = velt::scratch_folder_native();
      folder.copy(o.folder, sizeof o.folder - 1);
      o.first = search_hits();
      send(go_fd, "g", 1);
      if (receive(wait_fd, &c, 1)) o.second = search_hits();
      VELT_uninit(1);
    }
    send(go_fd, "d", 1);
    send(result_fd, &o, sizeof o);
    ::_exit(0);
  }

  // A starts and searches; B starts while A holds its files, searches
  // twice; A searches again while B still runs.
  void run_both(Outcome& a, Outcome& b) {
    int to_a[2], to_b[2], results_a[2], results_b[2];
    for (int* p : {to_a, to_b, results_a, results_b}) ASSERT_EQ(0, ::pipe(p));
    // A's "go" wakes B and B's wakes A: each waits on its own pipe.
    const pid_t pa = start_process(to_a[0], to_b[1], results_a[1]);
    const pid_t pb = start_process(to_b[0], to_a[1], results_b[1]);
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);
    send(to_a[1], "s", 1);  // A starts; its "g" starts B, whose "g" lets A go on
    ASSERT_TRUE(receive(results_b[0], &b, sizeof b));
    ASSERT_TRUE(receive(results_a[0], &a, sizeof a));
    for (pid_t p : {pa, pb}) {
      int status = 0;
      EXPECT_EQ(p, ::waitpid(p, &status, 0));
    }
    for (int* p : {to_a, to_b, results_a, results_b}) ::close(p[0]), ::close(p[1]);
  }

  koru::testing::TempDir dir_;
  std::string definition_, textbase_;
};

void expect_all_hits(const Outcome& o, const char* who) {
  EXPECT_TRUE(o.scratch) << who << " had no scratch file";
  EXPECT_EQ(koru::testing::kTeamHits, o.first) << who;
  EXPECT_EQ(koru::testing::kTeamHits, o.second) << who;
}

TEST_F(SecondProcess, BothGetTheirOwnScratchAndTheSameResults) {
  Outcome a, b;
  run_both(a, b);
  expect_all_hits(a, "the first process");
  expect_all_hits(b, "the second process");
  EXPECT_STREQ(a.folder, b.folder) << "the next name in the same folder";
}

TEST_F(SecondProcess, AScratchFolderTakenByAnotherUserIsNotUsed) {
  // The private base's parent made first by someone else (as root: owned by
  // nobody; otherwise: with a mode that lets others in). Each process goes
  // to a folder made for it alone.
  const fs::path taken = dir_.path() / "run" / "koru98";
  fs::create_directories(taken);
  fs::permissions(taken, fs::perms::all);
  if (::geteuid() == 0) {
    ASSERT_EQ(0, ::chown(taken.c_str(), 65534, 65534));
  }
  Outcome a, b;
  run_both(a, b);
  expect_all_hits(a, "the first process");
  expect_all_hits(b, "the second process");
  for (const Outcome* o : {&a, &b}) {
    const std::string folder = o->folder;
    EXPECT_EQ(std::string::npos, folder.find(taken.string())) << folder;
    struct stat st {};
    ASSERT_EQ(0, ::stat(folder.c_str(), &st)) << folder;
    EXPECT_EQ(0700u, st.st_mode & 0777u) << folder;
    EXPECT_EQ(::geteuid(), st.st_uid) << folder;
    fs::remove_all(folder);
  }
  EXPECT_STRNE(a.folder, b.folder);
}

}  // namespace
