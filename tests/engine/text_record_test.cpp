// Text records: the location directory with its wraps, pages cut before a
// '>', the two resident page texts with the others parked in the scratch
// file, text objects and their lists, and damaged text files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text_file.h"
#include "text_fixture.h"
#include "text_record.h"
#include "velt/velt.h"

namespace {

using text_fixture::TextbaseTest;
using text_fixture::TextFileBuilder;

std::vector<unsigned char> directory_of(std::vector<std::uint16_t> values) {
  std::vector<unsigned char> d(2 * values.size());
  for (std::size_t i = 0; i < values.size(); ++i) velt::encode_u16(d.data() + 2 * i, values[i]);
  return d;
}

TEST(TextLocation, EachDecreaseIsOneWrap) {
  const auto d = directory_of({0, 0x20, 0xFF00, 0x0010, 0x0300, 0x0001, 0x0002});
  struct Case {
    std::uint32_t index;
    std::uint64_t location;
  };
  const Case cases[] = {
      {0, 0},
      {1, 0x20 * 256},
      {2, 0xFF00ull * 256},
      {3, (0x0010ull + 65536) * 256},
      {4, (0x0300ull + 65536) * 256},
      {5, (0x0001ull + 2 * 65536) * 256},
      {6, (0x0002ull + 2 * 65536) * 256},
      // Past the bytes given the directory reads as zeros: one more decrease,
      // and a zero after wraps is still a location (a past-end one here).
      {7, 3ull * 65536 * 256},
      {4096, 0},  // no such index
  };
  for (const Case& c : cases) EXPECT_EQ(c.location, velt::text_location(d, c.index)) << c.index;
}

std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(TextPageCut, CutsBeforeTheLastTagClearOfTheEnd) {
  std::string window(4000, 'x');
  window[10] = '>';
  window[2975] = '>';  // the last '>' with 1024 bytes after it
  window[2976] = '>';  // too close to the end
  window[3990] = '>';
  const velt::PageCut cut = velt::text_page_cut(bytes_of(window));
  EXPECT_EQ(2975u, cut.end);
  EXPECT_TRUE(cut.next);

  std::string with_nul = window;
  with_nul[500] = '\0';
  EXPECT_EQ(500u, velt::text_page_cut(bytes_of(with_nul)).end);
  EXPECT_FALSE(velt::text_page_cut(bytes_of(with_nul)).next);

  // No usable '>': the page ends one byte before the end and is the last.
  std::string plain(4000, 'x');
  plain[0] = '>';  // a page's own first '>' is no cut: the walk would not advance
  EXPECT_EQ(3999u, velt::text_page_cut(bytes_of(plain)).end);
  EXPECT_FALSE(velt::text_page_cut(bytes_of(plain)).next);

  EXPECT_EQ(0u, velt::text_page_cut({}).end);
  EXPECT_FALSE(velt::text_page_cut({}).next);
}

// Markup with a tag every STEP bytes.
std::string tagged(std::size_t size, std::size_t step) {
  std::string s;
  for (std::size_t i = 0; s.size() < size; ++i) {
    s += "<p>";
    s.append(step - 3, static_cast<char>('a' + i % 26));
  }
  s.resize(size);
  return s;
}

std::vector<std::string> all_pages(VELT_TEXT text) {
  std::vector<std::string> pages;
  for (std::int32_t n = 0; n < VELT_text_getpagecount(text); ++n) {
    const char* p = VELT_text_getrawtext(text, n);
    if (p == nullptr) break;
    pages.emplace_back(p);
  }
  return pages;
}

class TextRecordTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    long_text_ = tagged(150000, 997);
    // Directory values never decrease here: a decrease would count as a
    // wrap for every later index.
    TextFileBuilder f;
    f.place(1, "<p>short text</p>");
    f.place(2, long_text_);
    f.place(3, std::string(70000, 'y'));  // no '>' at all
    f.place(4, "<p>four</p>");
    f.place(5, "<p>five</p>");
    f.place(6, "<p>six</p>");
    f.place(7, "");
    f.set_directory(8, 0x7000);  // points past the end of the file
    file_ = f.bytes();
    file_.pop_back();
    file_ += "<p>cut off";  // text 7 runs to the end of the file without a NUL
    write_component("TEXT0000.QRN", file_);
    start();
  }
  std::string long_text_;
  std::string file_;
};

TEST_F(TextRecordTest, ShortTextIsOnePage) {
  const std::int32_t list = list_of({1, 2, 5});
  VELT_TEXT t = VELT_text_load(1, 1, list);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, VELT_text_getpagecount(t));
  EXPECT_EQ(1, VELT_text_page_exists(t, 0));
  EXPECT_EQ(0, VELT_text_page_exists(t, 1));
  EXPECT_EQ(0, VELT_text_page_exists(t, -1));
  EXPECT_STREQ("<p>short text</p>", VELT_text_getrawtext(t, 0));
  EXPECT_EQ(nullptr, VELT_text_getrawtext(t, 1));
  std::uint32_t page_number = 99;
  EXPECT_NE(nullptr, VELT_text_getrawtext_pageno(t, 0, &page_number));
  EXPECT_EQ(0u, page_number);
  EXPECT_EQ(nullptr, VELT_text_getid(t));
  EXPECT_EQ(nullptr, VELT_text_discard(t));
  VELT_resultlist_destroy(list);
}

TEST_F(TextRecordTest, LongTextComesBackWholeInPagesCutBeforeTags) {
  VELT_TEXT t = VELT_text_load(1, 2, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, t);
  const auto pages = all_pages(t);
  ASSERT_GE(pages.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_LT(pages[i].size(), 65536u);
    if (i > 0) {
      EXPECT_EQ('>', pages[i][0]) << i;
    }
    // Each cut lies before the last '>' that is at least 1024 bytes clear of
    // the end of the read, so a page is never much shorter than the read.
    if (i + 1 < pages.size()) {
      EXPECT_GT(pages[i].size(), 24u * 2048 - 1024 - 997 - 2048);
    }
    joined += pages[i];
  }
  EXPECT_EQ(long_text_, joined);
  VELT_text_discard(t);
}

TEST_F(TextRecordTest, TextWithoutTagsEndsOneByteBeforeTheRead) {
  VELT_TEXT t = VELT_text_load(1, 3, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, VELT_text_getpagecount(t));
  const std::string page = VELT_text_getrawtext(t, 0);
  // The read holds 24 to 31 whole segments from the one the text starts in.
  const std::size_t offset = static_cast<std::size_t>(t->record->first.location % 2048);
  EXPECT_EQ(0u, (offset + page.size() + 1) % 2048);
  EXPECT_GE(offset + page.size() + 1, 24u * 2048);
  EXPECT_EQ(std::string(page.size(), 'y'), page);
  VELT_text_discard(t);
}

TEST_F(TextRecordTest, ThirdPageParksTheFirstAndItComesBackUnchanged) {
  VELT_TEXT t = VELT_text_load(1, 2, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, t);
  const std::string first = VELT_text_getrawtext(t, 0);
  ASSERT_NE(nullptr, VELT_text_getrawtext(t, 1));
  ASSERT_NE(nullptr, VELT_text_getrawtext(t, 2));
  EXPECT_EQ(2, velt::resident_page_count());
  velt::Page* page0 = t->record->first.page;
  ASSERT_NE(nullptr, page0);
  EXPECT_EQ(nullptr, page0->text);
  EXPECT_NE(0u, page0->scratch);

  EXPECT_EQ(first, VELT_text_getrawtext(t, 0));
  EXPECT_EQ(0u, page0->scratch);  // the copy is freed once back
  EXPECT_EQ(2, velt::resident_page_count());

  // A second text shares the two places.
  VELT_TEXT other = VELT_text_load(1, 1, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(2, velt::resident_page_count());
  EXPECT_STREQ("<p>short text</p>", VELT_text_getrawtext(other, 0));
  EXPECT_EQ(first, VELT_text_getrawtext(t, 0));
  VELT_text_discard(other);
  VELT_text_discard(t);
  EXPECT_EQ(0, velt::resident_page_count());
}

TEST_F(TextRecordTest, DamagedDirectoriesAndMissingTexts) {
  velt::report_reset();
  EXPECT_EQ(nullptr, VELT_text_load(1, 9, 0));  // directory value 0
  EXPECT_EQ(1, velt::report_counts().last_error);
  velt::report_reset();
  EXPECT_EQ(nullptr, VELT_text_load(1, 8, 0));  // location past the end of the file
  EXPECT_EQ(1, velt::report_counts().errors);
  EXPECT_EQ(nullptr, VELT_text_load(1, 0, 0));  // index 0 is never a text
  EXPECT_EQ(nullptr, VELT_text_load(1, 4096 + 1, 0));  // no TEXT0001

  // A text without its NUL ends with the file.
  VELT_TEXT t = VELT_text_load(1, 7, 0);
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("<p>cut off", VELT_text_getrawtext(t, 0));
  EXPECT_EQ(1, VELT_text_getpagecount(t));
  VELT_text_discard(t);
}

TEST_F(TextRecordTest, LoadNextWalksTheObjectsList) {
  const std::int32_t list = list_of({1, 2, 5});
  VELT_TEXT two = VELT_text_load(1, 2, list);
  VELT_TEXT five = VELT_text_load(1, 5, list);
  ASSERT_NE(nullptr, two);
  ASSERT_NE(nullptr, five);

  EXPECT_EQ(two, VELT_text_loadnext(two, 2));
  EXPECT_EQ(two, VELT_text_loadnext(two, -2));
  EXPECT_EQ(nullptr, VELT_text_loadnext(five, 2));
  EXPECT_EQ(nullptr, VELT_text_loadnext(five, 1));
  EXPECT_EQ(nullptr, VELT_text_loadnext(nullptr, 1));

  VELT_TEXT next = VELT_text_loadnext(two, 1);
  ASSERT_NE(nullptr, next);
  EXPECT_NE(next, two);
  EXPECT_EQ(5u, next->record->text_number);
  EXPECT_EQ(1, VELT_text_textsaresame(next, five));
  VELT_TEXT previous = VELT_text_loadnext(two, -1);
  ASSERT_NE(nullptr, previous);
  EXPECT_STREQ("<p>short text</p>", VELT_text_getrawtext(previous, 0));

  EXPECT_EQ(0, VELT_text_textsaresame(two, five));
  EXPECT_EQ(1, VELT_text_textsaresame(nullptr, nullptr));
  EXPECT_EQ(0, VELT_text_textsaresame(two, nullptr));
  VELT_TEXT same_text_other_list = VELT_text_load(1, 5, list_of({5}));
  EXPECT_EQ(0, VELT_text_textsaresame(five, same_text_other_list));

  for (VELT_TEXT t : {two, five, next, previous, same_text_other_list}) VELT_text_discard(t);
  VELT_resultlist_destroy(list);
}

TEST_F(TextRecordTest, ReferencesAndTheListCopy) {
  const std::int32_t list = list_of({1, 2});
  VELT_TEXT t = VELT_text_load(1, 1, list);
  ASSERT_NE(nullptr, t);
  // The object keeps its own copy: the caller's list may go.
  VELT_resultlist_destroy(list);
  const std::int32_t copy = t->list;
  EXPECT_NE(nullptr, velt::resultlist_find(copy));

  const std::int32_t from = VELT_text_fromsearch(t);
  EXPECT_EQ(2, VELT_countresults(from));
  EXPECT_EQ(1, VELT_resultlist_listsaresame(from, copy));
  VELT_resultlist_destroy(from);
  EXPECT_EQ(0, VELT_text_fromsearch(nullptr));

  EXPECT_EQ(t, VELT_text_duplicate(t));
  EXPECT_EQ(t, VELT_text_discard(t));  // two references: only the count drops
  EXPECT_NE(nullptr, velt::resultlist_find(copy));
  EXPECT_EQ(nullptr, VELT_text_discard(t));
  EXPECT_EQ(nullptr, velt::resultlist_find(copy));  // the copy went with it
  EXPECT_EQ(nullptr, VELT_text_discard(nullptr));
  EXPECT_EQ(nullptr, VELT_text_duplicate(nullptr));
  EXPECT_EQ(0, VELT_text_getpagecount(nullptr));
  EXPECT_EQ(0, VELT_text_page_exists(nullptr, 0));
}

TEST_F(TextRecordTest, ParentTextsAreCountedByTheirLists) {
  const std::int32_t list = list_of({1});
  VELT_TEXT t = VELT_text_load(1, 1, list);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(t, VELT_resultlist_setparent(list, t));
  EXPECT_EQ(2u, t->references);
  VELT_resultlist_destroy(list);
  EXPECT_EQ(1u, t->references);
  VELT_text_discard(t);
}

// The location directory wraps: directory values 0xFF00 and 0x0010 at
// consecutive indexes put the second text above 16 MB.
TEST_F(TextbaseTest, TextBeyondAWrapOfTheDirectory) {
  std::string directory(8192, '\0');
  auto* d = reinterpret_cast<unsigned char*>(directory.data());
  velt::encode_u16(d + 2, 0xFF00);
  velt::encode_u16(d + 4, 0x0010);
  const std::uint64_t first = 0xFF00ull * 256, second = (0x0010ull + 65536) * 256;
  {
    std::filesystem::create_directories(dir_.path() / "tb/TEXT");
    std::ofstream out(dir_.path() / "tb/TEXT/TEXT0000.QRN", std::ios::binary);
    out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    out.seekp(static_cast<std::streamoff>(first));
    out.write("<p>first</p>", 13);
    out.seekp(static_cast<std::streamoff>(second));
    out.write("<p>second</p>", 14);
  }
  start();
  VELT_TEXT t = VELT_text_load(1, 2, 0);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(static_cast<std::int64_t>(second), t->record->first.location);
  EXPECT_STREQ("<p>second</p>", VELT_text_getrawtext(t, 0));
  VELT_text_discard(t);
  t = VELT_text_load(1, 1, 0);
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("<p>first</p>", VELT_text_getrawtext(t, 0));
  VELT_text_discard(t);
}

}  // namespace
