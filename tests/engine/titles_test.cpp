// Titles: lookups through the preloaded title directory, titles cut at 126
// characters and to the caller's buffer, the adaptive read size, and runs
// whose count or offsets point outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "text_fixture.h"
#include "text_record.h"
#include "titles.h"
#include "velt/velt.h"

namespace {

using text_fixture::TextbaseTest;

class TitlesTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    velt::titles_reset();
  }
  // Titles of texts 1..N ("title N"), PER_RUN to a run, text 7 with LONG.
  void write_titles(std::uint32_t n, std::size_t per_run, const std::string& long_title = "") {
    std::map<std::uint32_t, std::string> titles;
    for (std::uint32_t t = 1; t <= n; ++t) titles[t] = "title " + std::to_string(t);
    if (!long_title.empty()) titles[7] = long_title;
    const text_fixture::Titles files = text_fixture::build_titles(titles, per_run);
    header_ = files.file;
    directory_ = files.directory;
  }
  void start_with_titles() {
    write_component("HEADER.QRN", header_);
    start(1000, directory_);
  }
  std::string title_of(std::uint32_t t) {
    char out[128];
    velt::title_lookup(t, out);
    return out;
  }
  std::string header_, directory_;
};

TEST_F(TitlesTest, LookupsFindEveryTitleOfEveryGroup) {
  write_titles(50, 4);
  start_with_titles();
  for (std::uint32_t t : {1u, 2u, 4u, 5u, 17u, 49u, 50u}) EXPECT_EQ("title " + std::to_string(t), title_of(t));
  EXPECT_EQ(0, velt::report_counts().errors);

  // Beyond the last group's texts, below the first, and in no group.
  velt::report_reset();
  EXPECT_EQ("", title_of(51));
  EXPECT_EQ("", title_of(0));
  EXPECT_EQ(2, velt::report_counts().errors);
  EXPECT_EQ(11, velt::report_counts().last_error);
}

TEST_F(TitlesTest, ListTitlesAreCutToTheBuffer) {
  write_titles(10, 3, std::string(200, 'T'));
  start_with_titles();
  EXPECT_EQ(std::string(126, 'T'), title_of(7));

  const std::int32_t list = list_of({2, 7});
  char buffer[300];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(1, VELT_gettitle(list, 1, buffer, sizeof buffer));
  EXPECT_EQ(std::string(126, 'T'), buffer);
  ASSERT_EQ(1, VELT_gettitle(list, 1, buffer, 20));
  EXPECT_EQ(std::string(19, 'T'), buffer);
  ASSERT_EQ(1, VELT_gettitle(list, 0, buffer, 8));
  EXPECT_STREQ("title 2", buffer);
  ASSERT_EQ(1, VELT_gettitle(list, 0, buffer, 7));
  EXPECT_STREQ("title ", buffer);

  EXPECT_EQ(0, VELT_gettitle(list, 2, buffer, 100));   // past the end of the list
  EXPECT_EQ(0, VELT_gettitle(list, -1, buffer, 100));
  EXPECT_EQ(0, VELT_gettitle(list, 0, buffer, 0));
  EXPECT_EQ(0, VELT_gettitle(VELT_RESULTLIST_NEUTRAL, 0, buffer, 100));
  VELT_resultlist_destroy(list);
}

TEST_F(TitlesTest, EmptyTitleIsNoTitle) {
  std::map<std::uint32_t, std::string> titles{{1, "one"}, {2, ""}, {3, "three"}};
  const text_fixture::Titles files = text_fixture::build_titles(titles, 10);
  header_ = files.file;
  directory_ = files.directory;
  start_with_titles();
  const std::int32_t list = list_of({2, 3});
  char buffer[32];
  EXPECT_EQ(0, VELT_gettitle(list, 0, buffer, sizeof buffer));
  EXPECT_EQ(1, VELT_gettitle(list, 1, buffer, sizeof buffer));
  VELT_resultlist_destroy(list);
}

// Sequential lookups read further ahead, up to 16 segments; jumps shrink
// the read toward one run.
TEST_F(TitlesTest, ReadSizeFollowsTheWalk) {
  write_titles(400, 1);  // one run, 4 segments, per text
  start_with_titles();
  struct Step {
    std::uint32_t text;
    std::uint16_t read_size;
  };
  const Step steps[] = {
      {1, 16},    // first lookup: no previous segment
      {2, 16},    // the next group, 4 segments on: already at the top
      {100, 10},  // a jump: (16 + 4) / 2
      {101, 11},  // the next group: one more
      {103, 12},  // 8 segments on, within the read size: one more
      {200, 8},   // a jump
      {203, 12},  // 12 segments on, beyond the read size: the distance
      {203, 12},  // the same group: unchanged
      {150, 12},  // backwards: unchanged
      {300, 8},   // a jump from the backward position
      {301, 9},
  };
  std::uint16_t expected_before = 16;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ("title " + std::to_string(s.text), title_of(s.text));
    EXPECT_EQ(s.read_size, velt::title_read_size()) << "was " << expected_before;
    expected_before = velt::title_read_size();
  }
}

TEST_F(TitlesTest, DamagedRunsGiveNoTitle) {
  write_titles(6, 3);
  // Run 0 (texts 1-3) claims more entries than it holds; run 1 (texts 4-6)
  // points text 5's title past its end and leaves text 6's without a NUL.
  std::string& h = header_;
  auto* run0 = reinterpret_cast<unsigned char*>(h.data()) + 10 * 2048;
  auto* run1 = run0 + 8192;
  velt::encode_u16(run0, 2000);
  velt::encode_u16(run1 + 2 + 6 + 4, 9000);
  const std::uint16_t six = velt::decode_u16(run1 + 2 + 12 + 4);
  std::memset(run1 + six, 'S', 8192 - six);
  start_with_titles();
  velt::report_reset();
  EXPECT_EQ("", title_of(2));
  EXPECT_EQ("", title_of(5));
  EXPECT_EQ(2, velt::report_counts().errors);
  EXPECT_EQ("title 4", title_of(4));
  EXPECT_EQ(std::string(126, 'S'), title_of(6));  // cut at 126, never past the run
}

TEST_F(TitlesTest, MissingDirectoryOrFile) {
  write_titles(6, 3);
  write_component("HEADER.QRN", header_);
  start(1000, "");  // no section D
  EXPECT_EQ("", title_of(1));
}

TEST_F(TitlesTest, TextObjectsLookTheirTitleUpWhenAsked) {
  write_titles(6, 3);
  text_fixture::TextFileBuilder f;
  f.place(1, "<p>one</p>");
  f.place(2, "<p>two</p>");
  write_component("TEXT0000.QRN", f.bytes());
  start_with_titles();
  VELT_TEXT t = VELT_text_load(1, 2, 0);
  ASSERT_NE(nullptr, t);
  EXPECT_FALSE(t->record->title_read);
  EXPECT_STREQ("title 2", VELT_text_gettitle(t));
  EXPECT_EQ(VELT_text_gettitle(t), t->record->title);
  VELT_text_discard(t);
}

}  // namespace
