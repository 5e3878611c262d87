/*
 * Checks saving result lists as binary records and loading them back. A record holds a total
 * length, a textbase, terms (type, field and either a length-prefixed word or a proximity value),
 * a zero end mark, a dump length, and chunk entries of a chunk index plus that chunk's bitmap
 * bytes. The tests cover the exact layout, records placed side by side or inside a file, which
 * loaded terms survive, empty, damaged and too-large records, and open or write failures. list_of
 * builds bitmaps and node chains directly and terms_of reads them back. The fixture sets a
 * 100-text textbase and checks for leaked lists and handles.
 */
#include "saved_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "coding.h"
#include "contents_list.h"
#include "engine_state.h"
#include "handles.h"
#include "query_node.h"
#include "report.h"
#include "result_list.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace velt {
namespace {

using Texts = std::vector<std::uint32_t>;

int live_handles() {
  int n = 0;
  for (Handle h = handle_use_list_head(); h != 0; h = handle_older(h)) ++n;
  return n;
}

// A term as the tests compare it; value is only filled for proximity nodes, since terms_of zeroes
// it for other types.
struct Term {
  std::int32_t type;
  std::uint8_t field;
  std::string word;
  std::uint32_t value = 0;
  bool operator==(const Term&) const = default;
};

std::int32_t list_of(const Texts& texts, const std::vector<Term>& terms, std::int32_t textbase = 1) {
  Bitmap* b = bitmap_new();
  for (std::uint32_t t : texts) bitmap_set(b, t);
  QueryNode* first = nullptr;
  QueryNode** tail = &first;
  for (const Term& t : terms) {
    QueryNode* n = node_new();
    n->type = t.type;
    n->field = t.field;
    n->value = t.value;
    if (!t.word.empty()) node_set_text(*n, t.word);
    *tail = n;
    tail = &n->next;
  }
  // The textbase defaults to 1, the one the loader registers into.
  return resultlist_register(textbase, b, contents_from_query(first));
}

Texts texts_of(std::int32_t h) {
  Texts out;
  for (std::int32_t i = 0; i < VELT_countresults(h); ++i) out.push_back(VELT_gettextno(h, i));
  return out;
}

std::vector<Term> terms_of(std::int32_t h) {
  std::vector<Term> out;
  if (const ContentsList* c = resultlist_contents(h))
    for (const QueryNode* t = c->terms; t != nullptr; t = t->next)
      out.push_back({t->type, t->field, node_text(*t), t->type == kNodeProximity ? t->value : 0});
  return out;
}

// Callers pass a pointer and an explicit length, so embedded zero bytes stay in the string.
std::string bytes_of(std::string_view s) { return std::string(s); }

const std::uint32_t kProximity = proximity_spec(4, kUnitSentence, kFirstBefore);
// One each of a word, a proximity, a quoted and a wildcard term, all kinds that survive loading.
// The quoted word holds a non-ASCII byte.
const std::vector<Term> kTerms = {
    {kNodeWord, 2, "cat"},
    {kNodeProximity, 0, "", kProximity},
    {kNodeQuoted, 0, "a\xA0" "b"},
    {kNodeWildcard, 1, "do*"},
};

class SavedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_texts(100);  // W = 7, C = 1: chunk dump entries of 16 bytes
    handles_before_ = live_handles();
  }
  void TearDown() override {
    resultlist_destroy_textbase(1);
    resultlist_destroy_textbase(5);
    EXPECT_EQ(resultlist_block_count(), 0u);
    EXPECT_EQ(live_handles(), handles_before_) << "handles leaked";
  }

  // A textbase of N texts: its count and the chunk geometry it gives.
  static void set_texts(std::uint32_t n) {
    set_text_count(n);
    bitmap_set_geometry(n);
  }

  std::string path(const char* name) const { return (dir_.path() / name).string(); }

  // The handle the next registration will get: reading that registers
  // nothing leaves it where it was.
  static std::int32_t next_handle() {
    // Registers a one-text probe and destroys it at once. Since handles are never reused, each
    // call uses up one handle, so two calls with nothing registered between them differ by exactly
    // 1.
    const std::int32_t probe = resultlist_register(1, [] {
      Bitmap* b = bitmap_new();
      bitmap_set(b, 1);
      return b;
    }(), nullptr);
    resultlist_destroy(probe);
    return probe + 1;
  }

  koru::testing::TempDir dir_;

 private:
  int handles_before_ = 0;
};

TEST_F(SavedListTest, RecordLayout) {
  // The list is saved with textbase 5 so the value shows up in the record.
  const std::int32_t h = list_of({3, 17}, kTerms, 5);
  ASSERT_TRUE(VELT_newwritebitmap(path("saved").c_str(), 0, h));

  std::string want;
  // 71 is the total length: 8 header bytes, then 10+9+10+10 for the four terms, 4 for the end
  // mark, 4 for the dump length and one 16-byte entry.
  put_u32(want, 71);
  put_u32(want, 5);
  put_u32(want, 8), put_u8(want, 2), put_u16(want, 3), want += "cat";
  // A proximity term carries its 4-byte spec in place of a length and word.
  put_u32(want, 11), put_u8(want, 0), put_u32(want, kProximity);
  put_u32(want, 12), put_u8(want, 0), put_u16(want, 3), want += "a\xA0" "b";
  put_u32(want, 6), put_u8(want, 1), put_u16(want, 3), want += "do*";
  put_u32(want, 0);
  put_u32(want, 16);
  put_u16(want, 0);  // chunk 0: text 3 is bit 3 of byte 0, text 17 bit 1 of byte 2
  want += bytes_of({"\x08\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14});
  EXPECT_EQ(koru::testing::read_file(path("saved")), want);
}

// A list without terms still has its header, end mark and dump length (16 bytes), plus one 16-byte
// entry for its only chunk.
TEST_F(SavedListTest, ListWithoutTermsIsHeadEndMarkAndDump) {
  const std::int32_t h = list_of({1}, {});
  const std::optional<std::string> record = saved_list_encode(h);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size(), 16u + 16u);
  const std::int32_t back = *saved_list_decode(
      {reinterpret_cast<const unsigned char*>(record->data()), record->size()});
  EXPECT_EQ(texts_of(back), Texts{1});
  // With no terms saved, loading gives a list with no contents at all.
  EXPECT_EQ(VELT_get_contents_list(back), nullptr) << "no terms, as the list was saved";
}

TEST_F(SavedListTest, RecordsOneAfterAnotherReadBackAtTheirPositions) {
  // A larger geometry gives chunk entries of another size; both records are written and read under
  // it.
  set_texts(100000);  // four chunks of 2048 words
  const Texts first = {1, 99, 32768, 99999};
  const Texts second = {5, 70000};
  const std::int32_t a = list_of(first, kTerms, 5);
  const std::int32_t b = list_of(second, {{kNodeWord, 0, "owl"}});
  const std::string file = path("two");
  // Writing at 10 in a new file leaves a gap before the first record.
  const std::uint32_t pos_a = 10;
  ASSERT_TRUE(VELT_newwritebitmap(file.c_str(), pos_a, a));
  const auto size_after_a = static_cast<std::uint32_t>(koru::testing::read_file(file).size());
  // The second record starts at the end of the first.
  ASSERT_TRUE(VELT_newwritebitmap(file.c_str(), size_after_a, b));

  std::uint32_t length_a = 0, length_b = 0;
  const std::int32_t ra = VELT_newreadbitmap(file.c_str(), pos_a, &length_a);
  const std::int32_t rb = VELT_newreadbitmap(file.c_str(), size_after_a, &length_b);
  // The length reported by a read is the record's own size.
  EXPECT_EQ(length_a, size_after_a - pos_a);
  EXPECT_EQ(length_b, koru::testing::read_file(file).size() - size_after_a);
  EXPECT_EQ(texts_of(ra), first);
  EXPECT_EQ(texts_of(rb), second);
  EXPECT_EQ(terms_of(ra), kTerms);
  EXPECT_EQ(terms_of(rb), (std::vector<Term>{{kNodeWord, 0, "owl"}}));
  // Saved under another handle: loaded, the lists belong to this textbase.
  EXPECT_EQ(resultlist_find(ra)->textbase, 1);
  const VELT_CONTENTS_LIST* c = VELT_get_contents_list(ra);
  ASSERT_NE(c, nullptr);
  for (std::uint8_t byte : c->field_mask) EXPECT_EQ(byte, 0xFF) << "a loaded list has every field";

  // Through one descriptor: each read leaves it at the next record.
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, pos_a, SEEK_SET), pos_a);
  std::uint32_t length = 0;
  EXPECT_EQ(texts_of(VELT_readbitmap(fd, &length)), first);
  EXPECT_EQ(texts_of(VELT_readbitmap(fd, &length)), second);
  EXPECT_EQ(length, length_b);
  ::close(fd);
}

// A record written inside a longer file replaces only its own bytes; the file keeps its size and
// the bytes before and after.
TEST_F(SavedListTest, WritingInsideAFileOverwritesInPlace) {
  const std::string file = path("inside");
  const std::string filler(1000, 'x');
  dir_.write("inside", filler);
  const std::int32_t h = list_of({7}, {{kNodeWord, 0, "elk"}});
  ASSERT_TRUE(VELT_newwritebitmap(file.c_str(), 100, h));
  const std::string after = koru::testing::read_file(file);
  const std::size_t length = saved_list_encode(h)->size();
  ASSERT_EQ(after.size(), filler.size()) << "never shortened";
  EXPECT_EQ(after.substr(0, 100), filler.substr(0, 100));
  EXPECT_EQ(after.substr(100 + length), filler.substr(100 + length));
  std::uint32_t got = 0;
  EXPECT_EQ(texts_of(VELT_newreadbitmap(file.c_str(), 100, &got)), Texts{7});
  EXPECT_EQ(got, length);
}

TEST_F(SavedListTest, LoadingKeepsTheTermsASearchWouldKeep) {
  std::string record;
  put_u32(record, 0);
  put_u32(record, 1);
  put_u32(record, 8), put_u8(record, 0), put_u16(record, 1), record += "a";
  put_u32(record, 3), put_u8(record, 0);  // NOT carries nothing more
  put_u32(record, 8), put_u8(record, 0), put_u16(record, 1), record += "b";
  // This term's word length is 0, so no word bytes follow.
  put_u32(record, 8), put_u8(record, 0), put_u16(record, 0);  // a term without a word
  put_u32(record, 0);
  put_u32(record, 16);
  put_u16(record, 0);
  // Chunk 0 with byte 0 = 0x04, that is bit 2, text 2 by the bit order shown in RecordLayout.
  record += bytes_of({"\x04\0\0\0\0\0\0\0\0\0\0\0\0\0", 14});
  encode_u32(reinterpret_cast<unsigned char*>(record.data()), static_cast<std::uint32_t>(record.size()));
  dir_.write("hand", record);
  std::uint32_t length = 0;
  const std::int32_t h = VELT_newreadbitmap(path("hand").c_str(), 0, &length);
  EXPECT_EQ(length, record.size());
  EXPECT_EQ(texts_of(h), Texts{2});
  // Only "a" is kept: "b" and the wordless term follow the NOT.
  EXPECT_EQ(terms_of(h), (std::vector<Term>{{kNodeWord, 0, "a"}}));
}

// The header says 16 bytes, textbase 1, no terms and a dump length of 0, so there are no chunk
// entries.
TEST_F(SavedListTest, ARecordWithoutMembersIsTheEmptyListNotAFailure) {
  std::string record;
  put_u32(record, 16);
  put_u32(record, 1);
  put_u32(record, 0);
  put_u32(record, 0);
  dir_.write("empty", record);
  std::uint32_t length = 0;
  EXPECT_EQ(VELT_newreadbitmap(path("empty").c_str(), 0, &length), kListEmpty);
  EXPECT_EQ(length, 16u) << "a real record: its length is given";
}

// Every damaged record reads as the empty list with a length of 0, registers
// nothing and reads nothing past the bytes there are.
TEST_F(SavedListTest, DamagedRecordsFailCleanly) {
  const std::int32_t h = list_of({3, 17}, kTerms);
  const std::string good = *saved_list_encode(h);
  // The dump is one 16-byte entry, with its 4-byte length field just before it.
  const std::size_t dump_at = good.size() - 16 - 4;  // the dump length field
  auto with_u32 = [&](std::size_t at, std::uint32_t v) {
    std::string s = good;
    encode_u32(reinterpret_cast<unsigned char*>(s.data() + at), v);
    return s;
  };
  auto with_u16 = [&](std::size_t at, std::uint16_t v) {
    std::string s = good;
    encode_u16(reinterpret_cast<unsigned char*>(s.data() + at), v);
    return s;
  };
  const auto total = static_cast<std::uint32_t>(good.size());
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"total beyond the file", with_u32(0, total + 1)},
      {"total short of the dump", with_u32(0, total - 1)},
      {"total below any record", with_u32(0, 12)},
      {"total of 4 GiB", with_u32(0, 0xFFFFFFFF)},
      {"dump length one more", with_u32(dump_at, 17)},
      {"dump length one less", with_u32(dump_at, 15)},
      {"word longer than the record", with_u16(8 + 5, 0xFFFF)},
      {"word running into the next term", with_u16(8 + 5, 4)},
      {"chunk index the textbase lacks", with_u16(dump_at + 4, 1)},
  };
  // Lengths that agree with each other but not with the chunk size.
  std::string half = good.substr(0, good.size() - 8);
  encode_u32(reinterpret_cast<unsigned char*>(half.data()), total - 8);
  encode_u32(reinterpret_cast<unsigned char*>(half.data() + dump_at), 8);
  cases.push_back({"dump of part of an entry", half});
  // Every prefix of the good record, from zero bytes up to one short of full.
  for (std::size_t n = 0; n < good.size(); ++n)
    cases.push_back({"truncated", good.substr(0, n)});

  const std::int32_t next = next_handle();
  for (const Case& c : cases) {
    dir_.write("bad", c.bytes);
    // Preset to a nonzero value so the test shows that a failed read sets the length to 0.
    std::uint32_t length = 12345;
    EXPECT_EQ(VELT_newreadbitmap(path("bad").c_str(), 0, &length), kListEmpty)
        << c.name << " (" << c.bytes.size() << " bytes)";
    EXPECT_EQ(length, 0u) << c.name << " (" << c.bytes.size() << " bytes)";
  }
  // If no case registered a list, this probe comes exactly one handle after the first.
  EXPECT_EQ(next_handle(), next + 1) << "no list was registered on the way";

  // A record written for another chunk geometry does not fit this one.
  bitmap_set_geometry(1000);
  dir_.write("other", good);
  std::uint32_t length = 1;
  EXPECT_EQ(VELT_newreadbitmap(path("other").c_str(), 0, &length), kListEmpty);
  EXPECT_EQ(length, 0u);
}

TEST_F(SavedListTest, TextsPastTheLastAreDroppedAndReported) {
  // Saved from a textbase of 111 texts, loaded into one of 100: the chunk
  // geometry is the same (7 words), but texts 101 to 111 do not exist here.
  // A crafted dump also sets bit 0, which stands for no text.
  set_texts(111);
  const std::int32_t h = list_of({3, 100, 101, 111}, kTerms, 77);
  std::string record = *saved_list_encode(h);
  resultlist_destroy(h);
  // The last 14 bytes are the bitmap of the only entry, so this sets bit 0 of chunk 0's byte 0.
  record[record.size() - 14] |= 1;  // byte 0 of chunk 0 (the dump's only entry)
  set_texts(100);
  report_reset();
  const auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  const std::int32_t back = *saved_list_decode(bytes(record));
  EXPECT_EQ(texts_of(back), (Texts{3, 100}));
  EXPECT_EQ(VELT_countresults(back), 2);
  // The dropped texts leave an error code in the report counts.
  EXPECT_EQ(report_counts().last_error, 19);
  // Loading registers the list under textbase 1 whatever handle was stored.
  EXPECT_EQ(resultlist_find(back)->textbase, 1) << "not the stored handle 77";
  resultlist_destroy_textbase(1);
  EXPECT_EQ(resultlist_find(back), nullptr) << "shutdown of this textbase destroys it";

  // Only texts past the last: nothing is left, and no list is registered.
  set_texts(111);
  const std::int32_t past = list_of({105, 111}, {});
  const std::string only_past = *saved_list_encode(past);
  resultlist_destroy(past);
  set_texts(100);
  const std::int32_t next = next_handle();
  // Once texts past the last are dropped, none remain, so the result is kListEmpty and the
  // next-handle probe shows that nothing was registered.
  EXPECT_EQ(*saved_list_decode(bytes(only_past)), kListEmpty);
  EXPECT_EQ(next_handle(), next + 1);
}

TEST_F(SavedListTest, FailuresToOpenOrWrite) {
  const std::int32_t h = list_of({3}, {});
  std::uint32_t length = 9;
  // A missing file reads as the empty list with a length of 0.
  EXPECT_EQ(VELT_newreadbitmap(path("missing").c_str(), 0, &length), kListEmpty);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(VELT_newwritebitmap(path("no/such/folder/file").c_str(), 0, h));

  dir_.write("ro", "");
  const int ro = ::open(path("ro").c_str(), O_RDONLY);
  ASSERT_GE(ro, 0);
  // Writing through a descriptor opened read-only fails.
  EXPECT_FALSE(VELT_writebitmap(ro, h));
  ::close(ro);

  // Special and stale lists have nothing to save: nothing is written.
  for (std::int32_t none : {kListEmpty, kListNeutral, kListCancelled, h + 1000}) {
    // Nothing is written for special or stale handles, so the file is never created.
    EXPECT_FALSE(VELT_newwritebitmap(path("none").c_str(), 0, none)) << none;
    EXPECT_FALSE(std::filesystem::exists(path("none"))) << none;
  }
}

}  // namespace
}  // namespace velt
