// Word list lookup (TABLES, WORDS, TREENOS) and the paged inverted index
// (WORDTEXT and its sub-files), over small files built here from the
// layouts, including truncated and corrupt ones.
#include "dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "cache.h"
#include "coding.h"
#include "definition.h"
#include "engine_state.h"
#include "files.h"
#include "handles.h"
#include "report.h"
#include "scratch_file.h"
#include "temp_dir.h"

namespace velt {
namespace {

koru::testing::TempDir* g_root = nullptr;

class DictionaryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = new koru::testing::TempDir;
    std::filesystem::create_directories(g_root->path() / "run");
    ::setenv("XDG_RUNTIME_DIR", (g_root->path() / "run").c_str(), 1);
    // Fields 1 and 3 have the WILDCARD rule: slots 1 and 2.
    const std::string def =
        "[VELT]\nSIGN=VELTDB\nRELEASE=3\nTEXTBASENAME=DICT\nTEXTBASEVERSION=1\n"
        "TEXTBASETITLE=Dictionary\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
        "[FIELD1]\nNAME=Title\nFIELDRULES=WILDCARD\n"
        "[FIELD2]\nNAME=Body\n"
        "[FIELD3]\nNAME=Authors\nFIELDRULES=WILDCARD,PREFIX\n";
    definition_read(g_root->write("DICT.DEF", def).string());
    files_set_location(g_root->str() + "/base/");
    files_start();
    bitmap_set_geometry(100000);
  }
  void TearDown() override {
    cache_close();
    set_preload_section(kSectionC, 0);
    delete g_root;
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DictionaryEnvironment);

// ---------------------------------------------------------------- word list

struct ListWord {
  std::string word;  // folded form
  std::uint16_t number;
  bool wildcard;            // wildcard section (lengths 1..20) or plain
  std::vector<int> slots;   // wildcard slots the word occurs in
};

unsigned greatest(const std::string& w) {
  unsigned g = 97;
  for (unsigned char c : w)
    if (c <= 250) g = std::max<unsigned>(g, c);
  return g;
}
unsigned least(const std::string& w) {
  unsigned m = 250;
  for (unsigned char c : w)
    if (c >= 97) m = std::min<unsigned>(m, c);
  return m;
}

struct WordListBytes {
  std::string words, tables, treenos;
};

// Encodes the word list straight from the layout: plain section first, then
// the wildcard section; each length's blocks follow the previous length's,
// an empty length still getting one zero block; no padding beyond that.
WordListBytes encode_word_list(std::vector<ListWord> list, unsigned slots) {
  WordListBytes out;
  std::vector<std::uint32_t> table_a(20 * 155), table_b(50 * 155);
  for (bool wildcard : {false, true}) {
    const std::size_t longest = wildcard ? 20 : 50;
    for (std::size_t len = 1; len <= longest; ++len) {
      std::vector<ListWord> words;
      for (const ListWord& w : list)
        if (w.wildcard == wildcard && w.word.size() == len) words.push_back(w);
      std::sort(words.begin(), words.end(), [](const ListWord& a, const ListWord& b) {
        if (greatest(a.word) != greatest(b.word)) return greatest(a.word) < greatest(b.word);
        if (least(a.word) != least(b.word)) return least(a.word) < least(b.word);
        return a.word < b.word;
      });
      const std::size_t per_block = wildcard ? 16376 / (slots + 8 * len) : 2048 / len;
      const std::size_t start = out.words.size();
      auto position = [&](std::size_t i) {
        return start + (i / per_block) * 2048 + (i % per_block) * len;
      };
      std::uint32_t* row = (wildcard ? table_a.data() : table_b.data()) + (len - 1) * 155;
      row[154] = static_cast<std::uint32_t>(out.treenos.size());
      std::size_t i = 0;
      for (unsigned k = 0; k < 154; ++k) {
        while (i < words.size() && greatest(words[i].word) < 97 + k) ++i;
        row[k] = static_cast<std::uint32_t>(position(i));
      }
      const std::size_t blocks = std::max<std::size_t>(1, (words.size() + per_block - 1) / per_block);
      out.words.resize(start + blocks * 2048, '\0');
      for (std::size_t r = 0; r < words.size(); ++r) {
        out.words.replace(position(r), len, words[r].word);
        put_u16(out.treenos, words[r].number);
        for (int s : words[r].slots) {
          const std::size_t flags = start + (r / per_block) * 2048 + per_block * len + 1;
          const std::size_t bit = (r % per_block) * slots + static_cast<std::size_t>(s) - 1;
          out.words[flags + bit / 8] = static_cast<char>(out.words[flags + bit / 8] | (1 << (bit % 8)));
        }
      }
    }
  }
  for (std::uint32_t v : table_a) put_u32(out.tables, v);
  for (std::uint32_t v : table_b) put_u32(out.tables, v);
  return out;
}

void write_component(const char* name, const std::string& bytes) {
  g_root->write(std::string("base/INDEX/") + name + ".QRN", bytes);
}
void remove_component(const char* name) {
  std::filesystem::remove(g_root->path() / "base" / "INDEX" / (std::string(name) + ".QRN"));
}

std::uint32_t id_of(const std::string& w, std::uint16_t number) {
  return word_identifier(word_hash(w), 0, number);
}

class WordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dict_unload_tables();
    report_reset();
  }
  void install(const std::vector<ListWord>& list) {
    bytes_ = encode_word_list(list, 2);
    write_component("WORDS", bytes_.words);
    write_component("TABLES", bytes_.tables);
    write_component("TREENOS", bytes_.treenos);
  }
  WordListBytes bytes_;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST_F(WordListTest, FindsWordsOfBothSectionsAndLengthLimits) {
  const std::string w20 = "abcdefghijklmnopqrst";
  const std::string w20plain = "zyxwvutsrqponmlkjihg";
  const std::string w21 = w20 + "u";
  const std::string w50 = repeat('q', 50);
  install({{"cat", 11, true, {1}},
           {"dog", 12, true, {}},
           {"\xe4rger", 13, true, {2}},  // keeps its accent: greatest char 228
           {"1998", 14, true, {}},       // digits only: bucket of entry 0
           {w20, 15, true, {}},
           {w20plain, 16, false, {}},    // a 20-byte word of the plain section
           {w21, 17, false, {}},
           {w50, 18, false, {}},
           {"cow", 19, false, {}}});
  EXPECT_EQ(id_of("cat", 11), word_find("cat"));
  EXPECT_EQ(id_of("dog", 12), word_find("dog"));
  EXPECT_EQ(id_of("\xe4rger", 13), word_find("\xe4rger"));
  EXPECT_EQ(id_of("1998", 14), word_find("1998"));
  EXPECT_EQ(id_of(w20, 15), word_find(w20));
  EXPECT_EQ(id_of(w20plain, 16), word_find(w20plain));  // wildcard pass, then plain
  EXPECT_EQ(id_of(w21, 17), word_find(w21));
  EXPECT_EQ(id_of(w50, 18), word_find(w50));
  EXPECT_EQ(id_of("cow", 19), word_find("cow"));        // a short word in the plain section
  EXPECT_EQ(0u, word_find(w50 + "q"));                   // 51 bytes: never found
  EXPECT_EQ(0u, word_find(""));
  EXPECT_EQ(0u, word_find("cab"));
  EXPECT_EQ(0u, word_find("arger"));
  EXPECT_EQ(0u, word_find("ca"));
  EXPECT_EQ(2u, wildcard_slot_count());
  EXPECT_EQ(0u, wildcard_slot(0));
  EXPECT_EQ(1u, wildcard_slot(1));
  EXPECT_EQ(kNoSlot, wildcard_slot(2));
  EXPECT_EQ(2u, wildcard_slot(3));
}

TEST_F(WordListTest, WalksManyBlocksOfOneBucketAndStopsAtTheLeastCharacter) {
  // 676 four-letter words ending in "yz": the bucket of "z" spans two
  // blocks (512 records each), ordered by least character.
  std::vector<ListWord> list;
  std::uint16_t n = 100;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b) list.push_back({std::string{a, b, 'y', 'z'}, n++, false, {}});
  list.push_back({"bb", 5, false, {}});
  install(list);
  for (const ListWord& w : list) ASSERT_EQ(id_of(w.word, w.number), word_find(w.word)) << w.word;
  EXPECT_EQ(0u, word_find("zzzz"));  // read to the end of the length
  EXPECT_EQ(0u, word_find("1ayz"));  // the first block's least characters pass "a"
}

TEST_F(WordListTest, ABucketPastTheLastRecordDoesNotReadTheNextLength) {
  // Length 2 has exactly one full block (1024 records): the buckets after
  // its greatest character point at the first byte of length 3's section,
  // whose records read at a stride of 2 would give "ab".
  // 1024 distinct two-byte words of characters below "a" (all in the
  // bucket of entry 0).
  std::vector<ListWord> list;
  for (int i = 0; i < 1024; ++i)
    list.push_back({std::string{static_cast<char>(0x21 + i % 64), static_cast<char>(0x21 + i / 64)},
                    static_cast<std::uint16_t>(i + 1), false, {}});
  list.push_back({"abc", 2000, false, {}});
  install(list);
  EXPECT_EQ(id_of("abc", 2000), word_find("abc"));
  EXPECT_EQ(0u, word_find("ab"));
  EXPECT_EQ(id_of(list[5].word, list[5].number), word_find(list[5].word));
}

TEST_F(WordListTest, MissingOrMisSizedFilesFindNothingAndTablesAreRetried) {
  install({{"cat", 11, true, {}}});
  const std::string tables = bytes_.tables;
  write_component("TABLES", tables.substr(0, 12399));
  EXPECT_EQ(0u, word_find("cat"));
  write_component("TABLES", tables + "x");  // second part longer than 31000
  EXPECT_EQ(0u, word_find("cat"));
  write_component("TABLES", tables.substr(0, tables.size() - 1));
  EXPECT_EQ(0u, word_find("cat"));
  write_component("TABLES", tables);  // the next lookup loads it
  EXPECT_EQ(id_of("cat", 11), word_find("cat"));

  // The word list files stay open and what was read of them is kept while
  // the tables are loaded: a changed file counts from the next start on.
  auto start_again = [] {
    files_set_location(g_root->str() + "/base/");
    dict_unload_tables();
  };
  remove_component("TREENOS");
  start_again();
  EXPECT_EQ(0u, word_find("cat"));
  write_component("TREENOS", "");  // too short for the word number
  start_again();
  EXPECT_EQ(0u, word_find("cat"));
  write_component("TREENOS", bytes_.treenos);
  remove_component("WORDS");
  start_again();
  EXPECT_EQ(0u, word_find("cat"));
  const std::size_t block = (*dict_table_row(WordSection::kWildcard, 3))[0];
  write_component("WORDS", bytes_.words.substr(0, block + 100));  // its block cut short
  start_again();
  EXPECT_EQ(0u, word_find("cat"));
}

TEST_F(WordListTest, CorruptTableEntriesFindNothingAndReadNoFurther) {
  install({{"cat", 11, true, {}}, {"dog", 12, true, {}}});
  // Point every bucket of length 3 in table A far beyond the file, or
  // before its own section.
  std::string tables = bytes_.tables;
  for (std::uint32_t bad : {0xFFFFFFF0u, 0u, 7u}) {
    for (int k = 1; k < 154; ++k) encode_u32(reinterpret_cast<unsigned char*>(&tables[(2 * 155 + k) * 4]), bad);
    write_component("TABLES", tables);
    dict_unload_tables();
    EXPECT_EQ(0u, word_find("dog")) << bad;
  }
  // The TREENOS entry of the row beyond TREENOS.
  tables = bytes_.tables;
  encode_u32(reinterpret_cast<unsigned char*>(&tables[(2 * 155 + 154) * 4]), 0x7FFFFFFF);
  write_component("TABLES", tables);
  dict_unload_tables();
  EXPECT_EQ(0u, word_find("cat"));
}

TEST_F(WordListTest, WordBlockReadsRecordsAndSlotFlags) {
  install({{"cat", 11, true, {1}}, {"cot", 12, true, {2}}, {"cut", 13, true, {1, 2}}});
  ASSERT_TRUE(dict_load_tables());
  const TableRow* row = dict_table_row(WordSection::kWildcard, 3);
  ASSERT_NE(nullptr, row);
  const std::size_t start = (*row)[0];
  std::span<const unsigned char> block(reinterpret_cast<const unsigned char*>(bytes_.words.data()) + start, 2048);
  WordBlock b(block, WordSection::kWildcard, 3, 2);
  EXPECT_EQ(16376u / (2 + 24), b.capacity());
  ASSERT_TRUE(b.present(2));
  EXPECT_FALSE(b.present(3));
  EXPECT_EQ("cat", b.record(0));
  EXPECT_TRUE(b.has_slot(0, 1));
  EXPECT_FALSE(b.has_slot(0, 2));
  EXPECT_EQ("cot", b.record(1));
  EXPECT_FALSE(b.has_slot(1, 1));
  EXPECT_TRUE(b.has_slot(1, 2));
  EXPECT_TRUE(b.has_slot(2, 1) && b.has_slot(2, 2) && b.has_slot(2, 0));
  EXPECT_FALSE(b.has_slot(2, 3));
  // A block cut short holds fewer records and no flags.
  WordBlock cut(block.first(7), WordSection::kWildcard, 3, 2);
  EXPECT_EQ(2u, cut.capacity());
  EXPECT_FALSE(cut.has_slot(0, 1));
  EXPECT_EQ("", cut.record(2));
}

TEST_F(WordListTest, TermIdentifierPrefixesAndPutsTheField) {
  install({{"~smith", 40, true, {}}, {"smith", 41, true, {}}});
  EXPECT_EQ(word_with_field(3, id_of("~smith", 40)), term_identifier("smith", 3));  // PREFIX field
  EXPECT_EQ(word_with_field(2, id_of("smith", 41)), term_identifier("smith", 2));
  EXPECT_EQ(id_of("smith", 41), term_identifier("smith", 0));
  EXPECT_EQ(0u, term_identifier("jones", 2));
}

// ---------------------------------------------------------- inverted index

// A posting record of type 0 (list of texts); CONTINUED sets bit 7.
std::string list_record(const std::vector<std::uint32_t>& texts, bool continued = false) {
  std::string r;
  put_u8(r, static_cast<std::uint8_t>(continued ? 0x80 : 0x00));
  put_u16(r, 0);
  put_u32(r, static_cast<std::uint32_t>(texts.size()));
  for (std::uint32_t t : texts) put_u32(r, t);
  put_u32(r, 0);
  return r;
}

struct Entry {
  std::uint32_t key;
  std::string record;
};

std::string encode_page(const std::vector<Entry>& entries) {
  std::string out;
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  std::size_t offset = 2 + 6 * entries.size();
  for (const Entry& e : entries) {
    put_u32(out, e.key);
    put_u16(out, static_cast<std::uint16_t>(offset));
    offset += e.record.size();
  }
  for (const Entry& e : entries) out += e.record;
  return out;
}

struct DirEntry {
  std::uint32_t key;
  std::uint16_t segment;
};
std::string encode_directory(const std::vector<DirEntry>& entries) {
  std::string out;
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  for (const DirEntry& d : entries) {
    put_u32(out, d.key);
    put_u16(out, d.segment);
  }
  return out;
}

// Pages laid out one per segment run from FIRST on; returns the file bytes
// and appends the directory entries.
std::string lay_out(const std::vector<std::vector<Entry>>& pages, std::uint16_t first,
                    std::vector<DirEntry>& dir, std::string file = {}) {
  std::uint16_t segment = first;
  for (const auto& page : pages) {
    file.resize(static_cast<std::size_t>(segment) * 2048, '\0');
    const std::string bytes = encode_page(page);
    dir.push_back({page.empty() ? 0 : page.front().key, segment});
    file += bytes;
    segment = static_cast<std::uint16_t>(segment + (bytes.size() + 2047) / 2048);
  }
  return file;
}

void install_top_directory(const std::string& bytes) {
  Handle h = handle_alloc_swappable(static_cast<std::uint16_t>(bytes.size()));
  std::memcpy(handle_access(h), bytes.data(), bytes.size());
  handle_release_ptr(h);
  set_preload_section(kSectionC, h);
}

std::vector<std::uint32_t> members(Bitmap* b) {
  std::vector<std::uint32_t> out;
  if (bitmap_is_special(b)) return out;
  for (std::uint32_t t = bitmap_next(b, 0); t != 0; t = bitmap_next(b, t)) out.push_back(t);
  bitmap_free(b);
  return out;
}

using Texts = std::vector<std::uint32_t>;

class InvertedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_close();
    report_reset();
  }
  void TearDown() override { set_preload_section(kSectionC, 0); }
};

TEST_F(InvertedIndexTest, LooksUpKeysAcrossPagesAndFollowsContinuedRecords) {
  // Key 300's records continue over two further entries, the last of them
  // on the next page.
  std::vector<DirEntry> dir;
  const std::string file = lay_out(
      {{{100, list_record({1, 2})}, {200, list_record({3})}, {300, list_record({4}, true)},
        {301, list_record({5}, true)}},
       {{302, list_record({6, 70000})}, {400, list_record({7})}}},
      0, dir);
  write_component("WORDTEXT", file);
  install_top_directory(encode_directory(dir));

  EXPECT_EQ(Texts({1, 2}), members(dict_lookup(100)));
  EXPECT_EQ(Texts({3}), members(dict_lookup(200)));
  EXPECT_EQ(Texts({4, 5, 6, 70000}), members(dict_lookup(300)));
  EXPECT_EQ(Texts({7}), members(dict_lookup(400)));
  EXPECT_EQ(nullptr, dict_lookup(250));
  EXPECT_EQ(nullptr, dict_lookup(50));  // below every key: searched in the first page
  EXPECT_EQ(nullptr, dict_lookup(0));
  EXPECT_EQ(0, report_counts().errors);

  EXPECT_EQ(dir[0].segment, dict_find_page(50));
  EXPECT_EQ(dir[1].segment, dict_find_page(302));
  EXPECT_EQ(dir[1].segment, dict_find_page(0xFFFFFFFF));
  EXPECT_EQ(1u, dict_position().directory_index);

  // Walking on from the last entry: the chain ends with the directory.
  bitmap_free(dict_lookup(400));
  EXPECT_TRUE(dict_next_entry().empty());
}

TEST_F(InvertedIndexTest, SubFilesHoldTheirOwnDirectoryAndChainsStopAtTheirEnd) {
  std::vector<DirEntry> dir0, dir1;
  const std::string first_pages =
      lay_out({{{10, list_record({1})}, {20, list_record({2}, true)}}}, 1, dir0);
  std::string sub0 = encode_directory(dir0);
  sub0.resize(2048, '\0');
  sub0 += first_pages.substr(2048);
  const std::string second_pages =
      lay_out({{{30, list_record({3})}}, {{40, list_record({4})}}}, 1, dir1);
  std::string sub1 = encode_directory(dir1);
  sub1.resize(2048, '\0');
  sub1 += second_pages.substr(2048);
  write_component("WRDTXT00", sub0);
  write_component("WRDTXT01", sub1);
  install_top_directory(encode_directory({{10, 65535}, {30, 65535}}));

  EXPECT_EQ(Texts({1}), members(dict_lookup(10)));
  EXPECT_EQ(Texts({3}), members(dict_lookup(30)));
  EXPECT_EQ(Texts({4}), members(dict_lookup(40)));
  EXPECT_EQ(component_key(kCompWrdTxt, 1), dict_position().key);
  // Key 20 says it continues, but its sub-file ends: the chain ends there.
  EXPECT_EQ(Texts({2}), members(dict_lookup(20)));
  EXPECT_EQ(nullptr, dict_lookup(5));

  // Entry 64 of the top directory would be sub-file number 64, which no
  // file name can carry: it must not read WRDTXT00 in its place.
  std::vector<DirEntry> dir64;
  std::string with_1000 = lay_out({{{10, list_record({1})}, {1000, list_record({9})}}}, 1, dir64);
  std::string sub64 = encode_directory(dir64);
  sub64.resize(2048, '\0');
  write_component("WRDTXT00", sub64 + with_1000.substr(2048));
  std::vector<DirEntry> top64;
  for (std::uint32_t k = 0; k <= 64; ++k) top64.push_back({k * 10 + 10, 65535});
  top64.back().key = 1000;
  install_top_directory(encode_directory(top64));
  cache_close();
  EXPECT_EQ(Texts({1}), members(dict_lookup(10)));
  EXPECT_EQ(kNoPage, dict_find_page(1000));
  EXPECT_EQ(nullptr, dict_lookup(1000));

  // A sub-file's directory never names a further sub-file.
  std::string nested = encode_directory({{10, 65535}});
  write_component("WRDTXT00", nested);
  cache_close();
  EXPECT_EQ(kNoPage, dict_find_page(10));
  EXPECT_EQ(nullptr, dict_lookup(10));
}

TEST_F(InvertedIndexTest, DamagedDirectoriesAndPagesGiveNothingForWhatIsDamaged) {
  std::vector<DirEntry> dir;
  const std::string file = lay_out({{{100, list_record({1, 2})}, {200, list_record({3})}}}, 0, dir);
  write_component("WORDTEXT", file);

  // No top directory, an empty one, or one whose count claims more entries
  // than it holds.
  set_preload_section(kSectionC, 0);
  EXPECT_EQ(kNoPage, dict_find_page(100));
  EXPECT_EQ(nullptr, dict_lookup(100));
  install_top_directory(encode_directory({}));
  EXPECT_EQ(nullptr, dict_lookup(100));
  std::string claims = encode_directory({{100, 0}});
  encode_u16(reinterpret_cast<unsigned char*>(claims.data()), 5000);
  install_top_directory(claims);
  EXPECT_EQ(Texts({1, 2}), members(dict_lookup(100)));
  install_top_directory(std::string(1, '\x01'));  // not even a count
  EXPECT_EQ(nullptr, dict_lookup(100));

  // Pages: a count beyond the segments held, offsets outside the page, 0.
  install_top_directory(encode_directory({{100, 0}}));
  std::string page = file;
  encode_u16(reinterpret_cast<unsigned char*>(page.data()), 0xFFFF);
  write_component("WORDTEXT", page);
  cache_close();
  EXPECT_EQ(nullptr, dict_lookup(300));  // no crash, nothing beyond the held bytes
  page = file;
  encode_u16(reinterpret_cast<unsigned char*>(page.data() + 2 + 4), 0xFFF0);  // outside
  encode_u16(reinterpret_cast<unsigned char*>(page.data() + 8 + 4), 0);       // none
  write_component("WORDTEXT", page);
  cache_close();
  EXPECT_EQ(nullptr, dict_lookup(100));
  EXPECT_EQ(nullptr, dict_lookup(200));

  // A record that runs to the end of the segments held keeps what it read.
  std::string cut = encode_page({{100, list_record({1, 2})}});
  std::string endless = cut.substr(0, cut.size() - 4);
  for (std::uint32_t t = 3; endless.size() < 31 * 2048 + 100; ++t) put_u32(endless, t % 1000 + 1);
  write_component("WORDTEXT", endless);
  cache_close();
  Texts got = members(dict_lookup(100));
  EXPECT_FALSE(got.empty());
  EXPECT_LE(got.size(), 1000u);

  // A missing WORDTEXT file (a new location closes the open one).
  remove_component("WORDTEXT");
  cache_close();
  files_set_location(g_root->str() + "/base/");
  EXPECT_EQ(nullptr, dict_lookup(100));
}

TEST_F(InvertedIndexTest, LargePagesAreReadWithEverySegmentTheyMayUse) {
  // Other writers fill a page up to the 31 segments a block holds: here a
  // table of 3000 entries (18 kB) with every record past 16 kB, then a page
  // whose first record runs across 16 kB and continues into an entry whose
  // record lies beyond it.
  std::vector<Entry> wide;
  for (std::uint32_t i = 0; i < 3000; ++i) wide.push_back({10 + 10 * i, list_record({i + 1})});
  std::vector<std::uint32_t> many;
  for (std::uint32_t t = 1; t <= 4500; ++t) many.push_back(t);
  const std::vector<Entry> crossing = {{40000, list_record(many, true)},
                                       {40001, list_record({99999})},
                                       {40002, list_record({7})}};
  std::vector<DirEntry> dir;
  const std::string file = lay_out({wide, crossing}, 0, dir);
  ASSERT_GT(encode_page(wide).size(), 31u * 2048 - 2048);
  ASSERT_EQ(31u, dir[1].segment);
  write_component("WORDTEXT", file);
  install_top_directory(encode_directory(dir));

  for (const Texts& order : {Texts{0, 1}, Texts{1, 0}}) {  // cold and warm cache
    cache_close();
    for (std::uint32_t page : order) {
      if (page == 0) {
        for (std::uint32_t i = 0; i < 3000; ++i)
          ASSERT_EQ(Texts({i + 1}), members(dict_lookup(10 + 10 * i))) << "entry " << i;
      } else {
        Texts want = many;
        want.push_back(99999);
        EXPECT_EQ(want, members(dict_lookup(40000)));
        EXPECT_EQ(Texts({7}), members(dict_lookup(40002)));
      }
    }
  }
  EXPECT_EQ(0, report_counts().errors);
}

TEST_F(InvertedIndexTest, IndexTableBoundsItsCount) {
  const std::string bytes = encode_directory({{5, 1}, {9, 2}, {12, 3}});
  IndexTable whole(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(3u, whole.count());
  EXPECT_EQ(0u, whole.find_floor(1));
  EXPECT_EQ(1u, whole.find_floor(9));
  EXPECT_EQ(1u, whole.find_floor(11));
  EXPECT_EQ(2u, whole.find_floor(99));
  EXPECT_EQ(2u, whole.find_exact(12));
  EXPECT_FALSE(whole.find_exact(10));
  IndexTable cut(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() - 1));
  EXPECT_EQ(3u, cut.stored_count());
  EXPECT_EQ(2u, cut.count());
  EXPECT_FALSE(cut.find_exact(12));
}

}  // namespace
}  // namespace velt
