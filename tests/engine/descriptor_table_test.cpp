// The descriptor table behind handles and the scratch store: the pool first,
// then the overflow table, always the lowest free entry, however many
// descriptors live at once.
#include "descriptor_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velt {
namespace {

struct Entry {
  int value = 0;
};

TEST(DescriptorTable, TakesTheLowestFreeEntryOfPoolThenOverflow) {
  DescriptorTable<Entry, 4> table;
  std::vector<std::uint32_t> v;
  for (int i = 0; i < 4; ++i) v.push_back(table.alloc());
  EXPECT_EQ(v, (std::vector<std::uint32_t>{1, 3, 5, 7}));
  for (int i = 0; i < 5; ++i) v.push_back(table.alloc());
  EXPECT_EQ(std::vector<std::uint32_t>(v.begin() + 4, v.end()), (std::vector<std::uint32_t>{2, 4, 6, 8, 10}));

  table.get(8)->value = 42;
  table.release(8);
  table.release(4);
  table.release(4);  // a second release changes nothing
  EXPECT_EQ(table.get(4), nullptr);
  EXPECT_EQ(table.alloc(), 4u) << "the lowest released overflow entry first";
  EXPECT_EQ(table.alloc(), 8u);
  EXPECT_EQ(table.get(8)->value, 0) << "entries come back zeroed";
  EXPECT_EQ(table.alloc(), 12u) << "then a new one";
  table.release(3);
  EXPECT_EQ(table.alloc(), 3u) << "a free pool entry before any overflow entry";

  table.reset();
  EXPECT_EQ(table.alloc(), 1u);
  for (int i = 0; i < 3; ++i) table.alloc();
  EXPECT_EQ(table.alloc(), 2u) << "the overflow table starts afresh";
}

TEST(DescriptorTable, ManyLiveEntries) {
  DescriptorTable<Entry> table;
  std::vector<std::uint32_t> v;
  for (int i = 0; i < 200000; ++i) v.push_back(table.alloc());
  for (std::size_t i = 1000; i < v.size(); i += 2) table.release(v[i]);
  for (std::size_t i = 1000; i < v.size(); i += 2) ASSERT_EQ(table.alloc(), v[i]);
  for (std::uint32_t x : v) ASSERT_NE(table.get(x), nullptr);
}

}  // namespace
}  // namespace velt
