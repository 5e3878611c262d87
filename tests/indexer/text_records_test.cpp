// Texts, titles and entries read back by decoders written from the file
// layouts: the location directory with its wraps, the page walk with its cut
// before a '>', the title lookup through the preloaded directory, and the
// front-coded entry rebuild.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coding.h"
#include "koru/indexer/entry_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/stored_text.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/title_writer.h"

namespace koru::indexer {
namespace {

std::uint32_t u32_at(const std::string& s, std::size_t pos) {
  return velt::decode_u32(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}
std::uint16_t u16_at(const std::string& s, std::size_t pos) {
  return velt::decode_u16(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}

Corpus corpus_of(std::size_t n) {
  Corpus c;
  c.name = "BOOKS";
  c.texts.resize(n);
  return c;
}

// ---- texts ------------------------------------------------------------------

// Byte location of index I: (d[i] + 65536 * wraps) * 256.
std::uint64_t location(const std::string& file, std::uint32_t i) {
  std::uint64_t wraps = 0;
  for (std::uint32_t k = 1; k <= i; ++k)
    if (u16_at(file, 2 * k) < u16_at(file, 2 * (k - 1))) ++wraps;
  return (u16_at(file, 2 * i) + 65536 * wraps) * 256;
}

// The pages the reader cuts from location L when the cache gives it SEGMENTS
// segments from the page's segment (fewer at the end of the file).
std::vector<std::string> pages_at(const std::string& file, std::uint64_t L, std::size_t segments) {
  std::vector<std::string> pages;
  for (;;) {
    const std::size_t o = L % 2048;
    const std::size_t a = std::min<std::uint64_t>(segments * 2048 - o, file.size() - L);
    std::size_t end = a, kept = std::string::npos;
    bool nul = false;
    for (std::size_t i = 0; i < a; ++i) {
      if (file[L + i] == '\0') {
        end = i;
        nul = true;
        break;
      }
      if (file[L + i] == '>' && i + 1024 < a) kept = i;
    }
    if (!nul) end = kept != std::string::npos ? kept : a - 1;
    pages.push_back(file.substr(L, end));
    if (file[L + end] != '>') return pages;
    if (end == 0 || pages.size() > 10000) {
      ADD_FAILURE() << "page walk does not advance at " << L;
      return pages;
    }
    L += end;
  }
}

// Equality of long byte strings, told by length and first difference.
::testing::AssertionResult same(const std::string& expected, const std::string& got) {
  if (expected == got) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
  return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got " << got.size()
                                       << ", first difference at " << i;
}

std::string joined(const std::vector<std::string>& pages) {
  std::string all;
  for (const auto& p : pages) {
    EXPECT_LT(p.size(), 65536u);
    all += p;
  }
  return all;
}

// Markup with a tag every STEP bytes.
std::string tagged(std::size_t bytes, std::size_t step, char fill = 'x') {
  std::string s;
  while (s.size() < bytes) {
    s += "<p>";
    s.append(step - 3, fill);
  }
  s.resize(bytes);
  return s;
}

TEST(TextFiles, TextsComeBackWholeAcrossPagesAndFiles) {
  Corpus c = corpus_of(4100);
  for (std::size_t i = 0; i < c.texts.size(); ++i) c.texts[i].stored = "<t>" + std::to_string(i + 1);
  c.texts[0].stored = tagged(200000, 997);  // several pages
  c.texts[1].stored = "";                   // an empty text is still a text
  c.texts[4095].stored = tagged(120000, 5000, 'y');  // text 4096: index 0 of the second file
  std::vector<std::string> messages;
  const auto files = build_text_files(c, [&](std::string_view m) { messages.emplace_back(m); });
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(0u, files[0].number);
  EXPECT_EQ(1u, files[1].number);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(0u, location(files[0].bytes, 0));  // no text 0

  for (std::uint32_t t : {1u, 2u, 3u, 4095u, 4096u, 4097u, 4100u}) {
    SCOPED_TRACE(t);
    const std::string& file = files[t / 4096].bytes;
    const std::uint64_t L = location(file, t % 4096);
    ASSERT_NE(0u, L);
    EXPECT_EQ(0u, L % 256);
    for (std::size_t segments : {24u, 28u}) {
      const auto pages = pages_at(file, L, segments);
      EXPECT_TRUE(same(c.texts[t - 1].stored, joined(pages)));
      if (t == 1) {
        EXPECT_GE(pages.size(), 4u);
      }
    }
  }
}

TEST(TextFiles, LocationsWrapPastSixteenMegabytes) {
  Corpus c = corpus_of(5);
  for (auto& t : c.texts) t.stored = tagged(6'000'000, 2000);
  c.texts[4].stored = "<last>";
  const auto files = build_text_files(c);
  ASSERT_EQ(1u, files.size());
  const std::string& file = files[0].bytes;
  // The fourth text starts beyond 65536 units: its directory value is smaller.
  EXPECT_LT(u16_at(file, 8), u16_at(file, 6));
  for (std::uint32_t t = 1; t <= 5; ++t) {
    const std::uint64_t L = location(file, t);
    ASSERT_LT(L, file.size());
    EXPECT_TRUE(same(c.texts[t - 1].stored, file.substr(L, file.find('\0', L) - L))) << t;
  }
}

TEST(TextFiles, TextsThePagesCannotCutAreStoredAsFarAsTheyReach) {
  struct Case {
    const char* what;
    std::string stored;
    std::size_t expected;
  };
  const std::string gap = tagged(10000, 1000) + std::string(60000, 'z') + tagged(10000, 1000);
  const Case cases[] = {
      {"no tag, short enough for one page", std::string(kLastPageReach, 'a'), kLastPageReach},
      {"no tag, one byte too long", std::string(kLastPageReach + 1, 'a'), kLastPageReach},
      {"a tag gap wider than a page", gap, 9002 + kLastPageReach},
      {"embedded NUL", std::string("<a>b\0c", 6), 4},
      {"tags within reach", tagged(300000, kPageCutReach), 300000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.expected, readable_text_length(k.stored));
    Corpus c = corpus_of(1);
    c.texts[0].stored = k.stored;
    int told = 0;
    const auto files = build_text_files(c, [&](std::string_view) { ++told; });
    EXPECT_EQ(k.expected < k.stored.size() ? 1 : 0, told);
    for (std::size_t segments : {24u, 28u})
      EXPECT_TRUE(same(k.stored.substr(0, k.expected),
                       joined(pages_at(files[0].bytes, location(files[0].bytes, 1), segments))));
  }
}

TEST(TextFiles, RefusesMoreTextsThanTheFilesNumber) {
  EXPECT_THROW(build_text_files(corpus_of(kMaxTextNumber + 1)), IndexError);
}

// ---- titles -----------------------------------------------------------------

// The engine's title lookup over the title file and the preloaded directory.
std::string title_of(const TitleFiles& f, std::uint32_t t) {
  const std::size_t b = u16_at(f.directory, 0);
  const std::size_t r = std::size_t{1} << (b / 5119);
  const std::size_t m = (b + r - 1) / r;
  EXPECT_EQ(2 + 4 * m, f.directory.size());
  std::size_t i = 0;
  while (i < m && u32_at(f.directory, 2 + 4 * i) <= t) ++i;
  if (i == 0) return "<no group>";
  std::size_t s = ((i - 1) * 4 * r + 10) % 65536;
  for (std::size_t run = 0; run < r; ++run, s += 4) {
    const std::size_t at = s * 2048;
    if (at + 8192 > f.title_file.size()) return "<beyond the file>";
    const std::size_t count = u16_at(f.title_file, at);
    if (count == 0 || u32_at(f.title_file, at + 2 + 6 * (count - 1)) < t) continue;
    for (std::size_t e = 0; e < count; ++e)
      if (u32_at(f.title_file, at + 2 + 6 * e) == t) {
        std::string title = f.title_file.c_str() + at + u16_at(f.title_file, at + 2 + 6 * e + 4);
        if (title.size() >= 127) title.resize(126);
        return title;
      }
  }
  return "<not found>";
}

TEST(Titles, EveryTextFindsItsTitleThroughTheDirectory) {
  Corpus c = corpus_of(700);
  for (std::size_t i = 0; i < c.texts.size(); ++i)
    c.texts[i].title = "Paper " + std::to_string(i + 1) + std::string(i % 120, '.');
  c.texts[3].title = std::string(200, 'L');
  c.texts[4].title = "";
  c.texts[5].title = std::string("cut\0here", 8);
  const TitleFiles f = build_titles(c);
  EXPECT_GT(u16_at(f.directory, 0), 3u);  // several runs
  EXPECT_EQ(1u, u32_at(f.directory, 2));
  EXPECT_EQ(0u, (f.title_file.size() - 10 * 2048) % 8192);
  for (std::uint32_t t = 1; t <= 700; ++t) {
    std::string expected = c.texts[t - 1].title;
    if (expected.size() > 126) expected.resize(126);
    if (t == 6) expected = "cut";
    ASSERT_EQ(expected, title_of(f, t)) << t;
  }
}

TEST(Titles, LargeTextbasesGroupRunsAndFillTheLastGroup) {
  // 61 titles of 126 bytes fill a run; 5119 runs and more are grouped by 2.
  const std::string title(126, 'T');
  const std::vector<std::string_view> titles(61 * 5119 + 1, title);
  TitleFiles f = build_titles(titles);
  EXPECT_EQ(5120u, u16_at(f.directory, 0));  // 5120 runs: 2 per group
  EXPECT_EQ(2u + 4 * 2560, f.directory.size());
  EXPECT_EQ((10 + 4 * 5120) * 2048u, f.title_file.size());
  for (std::uint32_t t : {1u, 61u, 62u, 122u, 123u, 61u * 5119, 61u * 5119 + 1})
    EXPECT_EQ(title, title_of(f, t)) << t;
  // Fewer runs than a whole last group: the group is filled with a run of
  // its own, so that the lookup finds every run of it in the file.
  const std::vector<std::string_view> odd(61 * 5120 + 1, title);
  f = build_titles(odd);
  EXPECT_EQ(5122u, u16_at(f.directory, 0));
  EXPECT_EQ(title, title_of(f, 61 * 5120 + 1));
  EXPECT_EQ("<not found>", title_of(f, 61 * 5120 + 2));
}

TEST(Titles, NoTextsGiveAnEmptyDirectory) {
  const TitleFiles f = build_titles(corpus_of(0));
  EXPECT_EQ(std::string(2, '\0'), f.directory);
  EXPECT_EQ(10u * 2048, f.title_file.size());
}

// ---- entries ----------------------------------------------------------------

// The engine's entry lookup: apply entries FROM..k of the group to BUFFER.
bool entry_of(const std::string& file, std::uint32_t t, std::string& buffer, std::size_t from = 0) {
  const std::size_t group = ((t / 256) % 4096) * 6144;
  EXPECT_LE(group + 6144, file.size());
  const std::size_t k = t % 256;
  if (u16_at(file, group + 2 + 2 * k) == 0) return false;
  for (std::size_t j = from; j <= k; ++j) {
    const std::size_t off = u16_at(file, group + 2 + 2 * j);
    if (off == 0) continue;
    const std::size_t p = static_cast<unsigned char>(file[group + off]);
    EXPECT_LE(p, buffer.size());
    buffer = buffer.substr(0, p) + (file.c_str() + group + off + 1);
    EXPECT_LT(buffer.size(), 1024u);
  }
  return true;
}

TEST(Entries, FrontCodedEntriesRebuildFreshAndContinued) {
  Corpus c = corpus_of(600);
  for (std::size_t i = 0; i < c.texts.size(); ++i)
    c.texts[i].entry = "Proceedings, vol. 1, p. " + std::to_string(1000 + i);
  c.texts[6].entry = "";  // no entry
  c.texts[7].entry = "Other";
  c.texts[8].entry = std::string(2000, 'E');
  const EntryFiles f = build_entries(c);
  ASSERT_EQ(1u, f.entry_files.size());
  const std::string& file = f.entry_files[0].second;
  EXPECT_EQ(3u * 6144, file.size());  // groups 0, 1 and 2
  std::string buffer;
  EXPECT_FALSE(entry_of(file, 7, buffer));
  for (std::uint32_t t : {1u, 5u, 8u, 9u, 10u, 255u, 256u, 257u, 600u}) {
    buffer.clear();
    ASSERT_TRUE(entry_of(file, t, buffer)) << t;
    EXPECT_EQ(c.texts[t - 1].entry.substr(0, kEntryMax), buffer) << t;
  }
  // Walking upward continues from the last entry rebuilt.
  buffer.clear();
  ASSERT_TRUE(entry_of(file, 256 + 5, buffer));
  ASSERT_TRUE(entry_of(file, 256 + 9, buffer, 5));
  EXPECT_EQ(c.texts[256 + 9 - 1].entry, buffer);
  // Shared prefixes are not stored again: the group is far smaller than the entries.
  EXPECT_GT(u16_at(file, 6144 + 2 + 2 * 9), 0u);
  EXPECT_EQ(256u, u16_at(file, 6144));
  EXPECT_EQ(27u, static_cast<unsigned char>(file[6144 + u16_at(file, 6144 + 2 + 2 * 9)]));
}

TEST(Entries, AGroupThatDoesNotFitHasItsEntriesCut) {
  Corpus c = corpus_of(520);
  for (std::size_t i = 0; i < c.texts.size(); ++i)
    c.texts[i].entry = std::to_string(i % 10) + std::string(60, static_cast<char>('a' + i % 26));
  std::vector<std::string> told;
  const EntryFiles f = build_entries(c, [&](std::string_view m) { told.emplace_back(m); });
  ASSERT_EQ(2u, told.size());  // the two full groups overflow, the third fits
  const std::string& file = f.entry_files[0].second;
  std::size_t shortest = 1000;
  for (std::uint32_t t = 1; t <= 520; ++t) {
    std::string buffer;
    ASSERT_TRUE(entry_of(file, t, buffer)) << t;
    EXPECT_EQ(c.texts[t - 1].entry.substr(0, buffer.size()), buffer);
    shortest = std::min(shortest, buffer.size());
  }
  EXPECT_GT(shortest, 10u);
  EXPECT_LT(shortest, 61u);
}

TEST(Entries, KeyListsTextsInEntryOrder) {
  Corpus c = corpus_of(5);
  const char* entries[] = {"delta", "", "alpha", "charlie", "alpha"};
  for (std::size_t i = 0; i < 5; ++i) c.texts[i].entry = entries[i];
  const EntryFiles f = build_entries(c);
  ASSERT_EQ(4u + 4 * 4, f.entry_key.size());
  EXPECT_EQ(4u, u32_at(f.entry_key, 0));
  const std::uint32_t order[] = {3, 5, 4, 1};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], u32_at(f.entry_key, 4 + 4 * i));
}

// ---- control bytes in stored texts ---------------------------------------

TEST(StoredText, ControlSequencesAsHitMarkingReadsThem) {
  StoredText s;
  s.append("<h1>Title</h1>");
  s.field(0);  // already field 0: nothing
  s.field(12);
  s.keyword("re\x01tri>eval");
  s.append("Words\x07 and\x01 more");
  s.sentence_end();
  s.paragraph();
  s.field(12);
  s.field(3);
  s.keyword(">");  // nothing left of it: no mark
  EXPECT_EQ(std::string("<h1>Title</h1>\x01" "F12\x02\x01=retrieval\x02Words  and  more\x07\x01p\x02\x01" "F3\x02"),
            s.bytes());
}

}  // namespace
}  // namespace koru::indexer
