#include "koru/search/document_list.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace koru::search {
namespace {

constexpr std::size_t kRecord = CDocumentList::kRecordSize;

// One record: TEXT followed by NUL bytes up to the record size (TEXT may fill it).
std::string record(const std::string& text) { return text + std::string(kRecord - text.size(), '\0'); }

class DocumentListTest : public ::testing::Test {
 protected:
  void write(const std::string& bytes) { path = dir.write("tb/Text/Dict.qrn", bytes).string(); }

  testing::TempDir dir;
  std::string path;
  CDocumentList list;
};

TEST_F(DocumentListTest, RecordsAreReadByTextNumber) {
  const std::string full(260, 'x');  // the longest path, its NUL the record's last byte
  const std::string no_nul(kRecord, 'y');
  write(record("C:\\PAPERS\\A.HTM") + record(full) + no_nul + record("/srv/b.html"));
  list.set_path(path);
  std::string out;
  EXPECT_EQ(list.document_path(1, out), 1);
  EXPECT_EQ(out, "C:\\PAPERS\\A.HTM");
  EXPECT_EQ(list.document_path(2, out), 1);
  EXPECT_EQ(out, full);
  EXPECT_EQ(list.document_path(3, out), 1);
  EXPECT_EQ(out, no_nul);  // cut at the end of the record
  EXPECT_EQ(list.document_path(4, out), 1);
  EXPECT_EQ(out, "/srv/b.html");
  EXPECT_TRUE(list.is_open());
}

TEST_F(DocumentListTest, NumbersOutsideTheListFindNothingAndKeepTheLastPath) {
  write(record("A.HTM") + record(std::string(200, 'z')) + std::string("PART.HTM\0", 9));
  list.set_path(path);
  std::string out;
  ASSERT_EQ(list.document_path(2, out), 1);
  const std::string before = out;
  for (std::int64_t n : {0LL, -1LL, -1000000LL, 4LL, 5LL, 1000000000LL}) {
    EXPECT_EQ(list.document_path(n, out), 0) << n;
    EXPECT_EQ(out, before) << n;  // no stale bytes of the longer record
  }
  // A last record cut short still gives what it holds.
  EXPECT_EQ(list.document_path(3, out), 1);
  EXPECT_EQ(out, "PART.HTM");
}

TEST_F(DocumentListTest, EmptyRecordIsNoDocument) {
  write(record("") + record("B.HTM"));
  list.set_path(path);
  std::string out = "keep";
  EXPECT_EQ(list.document_path(1, out), 0);
  EXPECT_EQ(out, "keep");
  EXPECT_EQ(list.document_path(2, out), 1);
}

TEST_F(DocumentListTest, MissingFileFindsNothingUntilItAppears) {
  list.set_path((dir.path() / "tb/Text/Dict.qrn").string());
  std::string out;
  EXPECT_EQ(list.document_path(1, out), 0);
  EXPECT_FALSE(list.is_open());
  write(record("LATE.HTM"));
  EXPECT_EQ(list.document_path(1, out), 1);
  EXPECT_EQ(out, "LATE.HTM");
}

TEST_F(DocumentListTest, InternalPathIsFoundWithoutRegardToCase) {
  write(record("A.HTM"));
  // Internal form of the POSIX path, with the last components in another case.
  std::string internal;
  for (char c : dir.str()) internal += c == '/' ? '\\' : c;
  list.set_path(internal + "\\TB\\TEXT\\DICT.QRN");
  std::string out;
  EXPECT_EQ(list.document_path(1, out), 1);
  EXPECT_EQ(out, "A.HTM");
}

TEST_F(DocumentListTest, NewPathClosesTheOldFile) {
  write(record("OLD.HTM"));
  const std::string old_path = path;
  list.set_path(old_path);
  std::string out;
  ASSERT_EQ(list.document_path(1, out), 1);
  path = dir.write("other/Dict.qrn", record("NEW.HTM")).string();
  list.set_path(path);
  EXPECT_FALSE(list.is_open());
  EXPECT_EQ(list.document_path(1, out), 1);
  EXPECT_EQ(out, "NEW.HTM");
}

}  // namespace
}  // namespace koru::search
