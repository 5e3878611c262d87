// Entries: front-coded groups rebuilt from entry 0 or continued from the
// previous lookup, the bounded copy into the caller's buffer, and groups
// whose offsets or entries run past their segments.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "entries.h"
#include "text_fixture.h"
#include "velt/velt.h"

namespace {

using text_fixture::TextbaseTest;

// Texts of group 1 (256..511) and group 2 (512..767).
const std::map<std::uint32_t, std::string> kGroup1 = {
    {0, "Aalto, Alvar"},  {3, "Aalto, Elissa"}, {5, "Abbott, Berenice"},
    {6, "Abbott, Bud"},   {9, "Abel, Niels"},   {255, "Zweig, Stefan"},
};
const std::map<std::uint32_t, std::string> kGroup2 = {{1, "Ma"}, {2, "Mann"}, {4, "M"}};

class EntriesTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    velt::entries_reset();
  }
  void write_entries(std::string group1) {
    std::string file(3 * 2048, '\0');  // group 0: no entries
    file += group1;
    file += text_fixture::build_entry_group(kGroup2);
    write_component("ENTRY000.QRN", file);
    start(1000);
  }
  std::string entry_of(std::uint32_t t) {
    std::string out;
    return velt::entry_lookup(t, out) ? out : "<none>";
  }
};

TEST_F(EntriesTest, ContinuedLookupsMatchFreshOnes) {
  write_entries(text_fixture::build_entry_group(kGroup1));
  for (const auto& [k, entry] : kGroup1) {
    velt::entries_reset();
    EXPECT_EQ(entry, entry_of(256 + k)) << k;
    EXPECT_EQ(0u, velt::entries_last_start());
  }
  // Walking upward continues from the previous entry.
  velt::entries_reset();
  EXPECT_EQ("Abbott, Berenice", entry_of(256 + 5));
  EXPECT_EQ("Abel, Niels", entry_of(256 + 9));
  EXPECT_EQ(5u, velt::entries_last_start());
  EXPECT_EQ("Zweig, Stefan", entry_of(256 + 255));
  EXPECT_EQ(9u, velt::entries_last_start());
  EXPECT_EQ("Zweig, Stefan", entry_of(256 + 255));  // the same text again
  // Backwards, and into another group, start afresh.
  EXPECT_EQ("Abbott, Bud", entry_of(256 + 6));
  EXPECT_EQ(0u, velt::entries_last_start());
  EXPECT_EQ("Mann", entry_of(512 + 2));
  EXPECT_EQ(0u, velt::entries_last_start());
  EXPECT_EQ("M", entry_of(512 + 4));  // a shorter entry after a longer one
  EXPECT_EQ(2u, velt::entries_last_start());

  EXPECT_EQ("<none>", entry_of(256 + 4));  // offset 0
  EXPECT_EQ("<none>", entry_of(5));        // group 0 has none
  EXPECT_EQ("<none>", entry_of(2000));     // past the end of the file: zeros
  EXPECT_EQ("<none>", entry_of(1048576 + 1));  // no ENTRY001
}

TEST_F(EntriesTest, ListEntriesAreCopiedWithTheirNul) {
  write_entries(text_fixture::build_entry_group(kGroup1));
  const std::int32_t list = list_of({256 + 3, 256 + 4, 256 + 9});
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(1, VELT_getentry(list, 0, buffer, sizeof buffer));
  EXPECT_STREQ("Aalto, Elissa", buffer);
  EXPECT_EQ(std::string(sizeof buffer - 13, '\0'), std::string(buffer + 13, sizeof buffer - 13));
  // An entry as long as the buffer is cut so that the NUL still fits.
  ASSERT_EQ(1, VELT_getentry(list, 2, buffer, 11));
  EXPECT_STREQ("Abel, Niel", buffer);
  EXPECT_EQ(0, VELT_getentry(list, 1, buffer, sizeof buffer));  // no entry
  EXPECT_EQ(0, VELT_getentry(list, 3, buffer, sizeof buffer));  // past the list
  EXPECT_EQ(0, VELT_getentry(list, 0, buffer, 0));
  VELT_resultlist_destroy(list);
}

TEST_F(EntriesTest, DamagedGroupsGiveNoEntry) {
  std::string group = text_fixture::build_entry_group(kGroup1);
  auto* g = reinterpret_cast<unsigned char*>(group.data());
  velt::encode_u16(g + 2 + 2 * 6, 7000);  // entry 6 past the group
  // Entry 255 runs to the end of the group without its NUL.
  const std::uint16_t last = velt::decode_u16(g + 2 + 2 * 255);
  std::memset(g + last + 1, 'z', group.size() - last - 1);
  write_entries(group);
  EXPECT_EQ("Abbott, Berenice", entry_of(256 + 5));
  EXPECT_EQ("<none>", entry_of(256 + 6));
  EXPECT_EQ("<none>", entry_of(256 + 9));  // rebuilt through entry 6
  EXPECT_EQ("<none>", entry_of(256 + 255));
  velt::entries_reset();
  EXPECT_EQ("Aalto, Elissa", entry_of(256 + 3));
}

}  // namespace
