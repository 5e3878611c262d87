// Documents are numbered in path order, name by name along the path as
// std::filesystem::path compares, which differs from comparing the path
// strings where a name is a prefix of its neighbour's ("a/b" before "a-b").
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "koru/indexer/document_reading.h"
#include "koru/indexer/index_definition.h"
#include "temp_dir.h"

namespace koru::indexer {
namespace {

TEST(DocumentOrder, FollowsTheNamesAlongThePath) {
  std::string error;
  const auto def = load_index_definition(KORU_SOURCE_DIR "/samples/index/koru98.index", error);
  ASSERT_TRUE(def) << error;
  testing::TempDir dir;
  const std::vector<std::string> names = {"a-b/x.html", "a/b.html", "a/b/c.html", "a.b/z.htm",
                                          "A/q.html",   "a/b-c.html", "a/bc.html", "skip.txt"};
  for (const std::string& n : names) dir.write(n, "<html></html>");

  const std::vector<DocumentSource> docs = find_documents(*def, dir.path(), error);
  ASSERT_TRUE(error.empty()) << error;
  std::vector<std::filesystem::path> found, expected;
  for (const DocumentSource& d : docs) found.push_back(d.path);
  for (const std::string& n : names)
    if (n != "skip.txt") expected.push_back(std::filesystem::absolute(dir.path() / n).lexically_normal());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, found);
  // The names include a case that plain string order gets wrong.
  std::vector<std::string> strings;
  for (const DocumentSource& d : docs) strings.push_back(d.path);
  EXPECT_FALSE(std::is_sorted(strings.begin(), strings.end()));
}

}  // namespace
}  // namespace koru::indexer
