// A host program that starts and stops the engine again and again keeps
// no descriptors of it: shutdown closes every component file, and only the
// scratch file (kept for the life of the process) stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "team_textbase.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the iterator's own
}

TEST(ShutdownDescriptors, EveryComponentFileIsClosedAtShutdown) {
  koru::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "run");
  ::setenv("XDG_RUNTIME_DIR", (dir.path() / "run").c_str(), 1);
  std::string error;
  const std::string definition = koru::testing::write_team_textbase(dir.str() + "/tb", &error);
  ASSERT_FALSE(definition.empty()) << error;
  const std::string textbase = dir.str() + "/tb/";

  const int before = open_descriptors();
  int after_first = -1;
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(1, VELT_init_no_callbacks(definition.c_str(), textbase.c_str()));
    const VELT_RESULTLIST list = VELT_search(1, koru::testing::kTeamQuery, 0);
    ASSERT_EQ(koru::testing::kTeamHits, VELT_countresults(list));
    for (int i = 0; i < VELT_countresults(list); ++i) {
      VELT_TEXT text = VELT_text_load(1, VELT_gettextno(list, i), list);
      ASSERT_NE(nullptr, text);
      EXPECT_NE(nullptr, VELT_text_getrawtext(text, 0));
      VELT_text_discard(text);
    }
    EXPECT_GT(open_descriptors(), before + 1) << "component files are open while searching";
    VELT_resultlist_destroy(list);
    VELT_uninit(1);
    if (round == 0) after_first = open_descriptors();
    EXPECT_EQ(after_first, open_descriptors()) << "round " << round;
  }
  EXPECT_EQ(before + 1, after_first) << "only the scratch file stays open";
}

}  // namespace
