/*
 * Checks FileINI, the field table read from a definition file, together with the tag and attribute
 * records it reads from FTD files for each file type. SetUp writes kDefinition into a temporary
 * folder and loads it, so every test starts with fields 0, 1, 2, 5 and 127 defined. load_ftd adds
 * the records of one file type, and set_file_type chooses which type's records fields_for_tag and
 * fields_for_attribute search. Both lookups answer with a FieldMask, a bit set indexed by field
 * number. The last test checks the 16-byte layout used to store such a mask.
 */
#include "koru/config/file_ini.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "koru/config/profile_file.h"
#include "koru/config/velt_ini_exception.h"
#include "koru/platform/paths.h"
#include "temp_dir.h"

namespace koru::config {
namespace {

// Builds a FieldMask with the bit of each given field number set.
FieldMask mask_of(std::initializer_list<int> numbers) {
  FieldMask m;
  for (int n : numbers) m.set(static_cast<std::size_t>(n));
  return m;
}

// FIELD3 and FIELD4 have no usable NAME and stay undefined. Field 1's INDEX list mixes
// out-of-range, non-numeric and zero-padded numbers. The last section and its key are written in
// lower case.
constexpr const char* kDefinition =
    "[VELT]\nTEXTBASENAME=BOOKS\n"
    "[FIELD0]\nNAME=All text\n"
    "[FIELD1]\nNAME=Title\nFIELDRULES=PROXIMITY, WILDCARD,,TAG\nINDEX=0, 5, 200, x, 127, 007\n"
    "[FIELD2]\nNAME=Author\nFIELDRULES=ATTRIBUTE proximity AddToGeneral\n"
    "[FIELD3]\nFIELDRULES=WILDCARD\n"  // no NAME: undefined
    "[FIELD4]\nNAME=\n"                 // empty NAME: undefined, as for the engine
    "[FIELD5]\nNAME=Keywords\nFIELDRULES=ATTRIBUTE,DATE,NUMFIELD,NO_UNPUNCTUATE\n"
    "[field127]\nname=Last\n";

class FileINITest : public ::testing::Test {
 protected:
  void SetUp() override {
    definition = dir.write("books.ini", kDefinition).string();
    // The ASSERT stops the test when the definition cannot be loaded.
    ASSERT_EQ(table.load(definition), 1);
  }

  std::string ftd(const std::string& name, const std::string& text) {
    return dir.write(name, text).string();
  }

  testing::TempDir dir;
  std::string definition;
  FileINI table;
};

TEST_F(FileINITest, FieldsComeFromTheDefinitionFile) {
  // Fields 3 and 4 are not counted, so five fields are defined.
  EXPECT_EQ(table.count(), 5);
  EXPECT_EQ(table.defined_fields(), mask_of({0, 1, 2, 5, 127}));
  EXPECT_FALSE(table.is_defined(3));
  EXPECT_FALSE(table.is_defined(4));
  EXPECT_FALSE(table.is_defined(-1));
  // Numbers outside 0 to 127 are never defined, and field() gives nullptr for them.
  EXPECT_FALSE(table.is_defined(128));
  EXPECT_EQ(table.field(128), nullptr);

  const Field* title = table.field(1);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->name(), "Title");
  EXPECT_EQ(title->number(), 1);
  // Rule names may be separated by commas or spaces, and empty items are skipped.
  EXPECT_EQ(title->flags(), Field::kProximity | Field::kWildcard | Field::kTag);
  // From INDEX=0, 5, 200, x, 127, 007, the 200 and the x are dropped and 007 reads as 7.
  EXPECT_EQ(title->index_set(), mask_of({0, 5, 7, 127}));
  EXPECT_EQ(table.field(127)->name(), "Last");
  // 3 is the lowest number that has no defined field.
  EXPECT_EQ(table.next_free_number(), 3);
}

TEST_F(FileINITest, RolesGoToTheLastFieldThatClaimsThem) {
  EXPECT_EQ(table.field(0)->flags(), Field::kMain);  // [FIELD0] is read and gets the main flag
  EXPECT_EQ(table.main_field(), table.field(0));
  EXPECT_EQ(table.tag_field(), table.field(1));
  // Fields 2 and 5 both say ATTRIBUTE: field 5 holds the role, field 2 loses the flag.
  EXPECT_EQ(table.attribute_field(), table.field(5));
  EXPECT_EQ(table.field(2)->flags(), Field::kAddToGeneral);  // "proximity" is not a rule name
  EXPECT_EQ(table.field(5)->flags(),
            Field::kAttribute | Field::kDate | Field::kNumField | Field::kNoUnpunctuate);

  // Replacing the role holder under its own number leaves no dangling role.
  table.register_field(Field("Other", 0, 5));
  // The new field numbered 5 replaces the old one, so the count stays 5, and the attribute role
  // the old field held is cleared.
  EXPECT_EQ(table.attribute_field(), nullptr);
  EXPECT_EQ(table.count(), 5);
}

TEST_F(FileINITest, MissingOrUnusableDefinitionLeavesAnEmptyTable) {
  for (const std::string& path : {(dir.path() / "none.ini").string(), dir.str()}) {
    // A missing file and a folder both give 0 and clear what SetUp loaded.
    EXPECT_EQ(table.load(path), 0) << path;
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.defined_fields().none());
    EXPECT_EQ(table.main_field(), nullptr);
    EXPECT_TRUE(table.fields_for_tag("X").none());
  }
}

TEST_F(FileINITest, TagAndAttributeRecordsAnswerTheLookups) {
  std::string html = ftd("html.ftd",
                         "[Field0]\nTag Number=1\nTag Path 1=HTML*\n"
                         "[Field1]\nTag Number=2\nTag Path 1=*TITLE\n"  // Tag Path 2 missing: empty path
                         "Ignore Parent Fields 1=1\nAdd to Tag Field 1=1\n"
                         "[Field2]\nAttribute Number=1\nAttribute Path 1=HTML/HEAD/META\n"
                         "Attribute Name 1=ALT\nAdd to Attribute Field 1=1\n"
                         "[Field5]\nTag Number=1\nTag Path 1=HTML/BODY/H1\n"
                         "Attribute Number=1\nAttribute Path 1=*META\nAttribute Name 1=ALT\n");
  // The records go to file type 0, which the lookups use until set_file_type changes it; the last
  // argument 1 asks for an exception on error.
  ASSERT_EQ(table.load_ftd(0, html, 1), 1);

  struct TagCase {
    const char* path;
    FieldMask fields;
  } tags[] = {
      {"HTML/HEAD/TITLE", mask_of({0, 1})},
      {"HTML/BODY/H1", mask_of({0, 5})},
      {"TITLE/TITLE", {}},
      {"", mask_of({1})},  // only the empty record matches an empty path
      {"BODY", {}},
  };
  // HTML* and *TITLE both match HTML/HEAD/TITLE. TITLE/TITLE matches neither, because *TITLE takes
  // the first TITLE. BODY matches no pattern.
  for (const auto& c : tags) EXPECT_EQ(table.fields_for_tag(c.path), c.fields) << c.path;

  // Attribute lookups need both the path pattern and the attribute name, and the name is compared
  // with case.
  EXPECT_EQ(table.fields_for_attribute("HTML/HEAD/META", "ALT"), mask_of({2, 5}));
  EXPECT_EQ(table.fields_for_attribute("HTML/HEAD/META", "alt"), FieldMask());
  EXPECT_EQ(table.fields_for_attribute("X/META", "ALT"), mask_of({5}));
  EXPECT_EQ(table.fields_for_attribute("HTML/HEAD/TITLE", "ALT"), FieldMask());

  const auto* records = table.field(1)->tags(0);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->size(), 2u);
  // Tag Number=2 with only Tag Path 1 present gives a second record with an empty path instead of
  // an error.
  EXPECT_EQ((*records)[1].tag_path(), "");
  EXPECT_EQ((*records)[0].ignore_parent_fields(), 1);
  EXPECT_EQ((*table.field(2)->attributes(0))[0].add_to_attribute_field(), 1);
}

TEST_F(FileINITest, FileTypesKeepTheirOwnRecords) {
  // The records of type 0 and type 2 are kept apart.
  ASSERT_EQ(table.load_ftd(0, ftd("a.ftd", "[Field1]\nTag Number=1\nTag Path 1=A\n"), 1), 1);
  ASSERT_EQ(table.load_ftd(2, ftd("c.ftd", "[Field5]\nTag Number=1\nTag Path 1=C\n"), 1), 1);
  EXPECT_EQ(table.fields_for_tag("A"), mask_of({1}));
  EXPECT_TRUE(table.fields_for_tag("C").none());
  table.set_file_type(2);
  EXPECT_EQ(table.fields_for_tag("C"), mask_of({5}));
  EXPECT_TRUE(table.fields_for_tag("A").none());
  table.set_file_type(1);  // a file type without records finds nothing
  EXPECT_TRUE(table.fields_for_tag("A").none());
  EXPECT_TRUE(table.fields_for_tag("C").none());
  // A negative file type also finds nothing.
  table.set_file_type(-4);
  EXPECT_TRUE(table.fields_for_tag("A").none());

  // Loading a file type again replaces its records.
  table.set_file_type(0);
  // Reloading type 0 drops A and keeps only B.
  ASSERT_EQ(table.load_ftd(0, ftd("a2.ftd", "[Field5]\nTag Number=1\nTag Path 1=B\n"), 1), 1);
  EXPECT_TRUE(table.fields_for_tag("A").none());
  EXPECT_EQ(table.fields_for_tag("B"), mask_of({5}));
}

TEST_F(FileINITest, EmptyValueEndsTheLoadingWithRecordsReadSoFar) {
  std::string bad = ftd("bad.ftd",
                        "[Field0]\nTag Number=1\nTag Path 1=GOOD\n"
                        "[Field1]\nTag Number=1\nTag Path 1=\n"
                        "[Field2]\nAttribute Number=1\nAttribute Path 1=P\nAttribute Name 1=N\n");
  // With the flag 0, the empty Tag Path 1 of Field1 makes the call return 0, and the GOOD record
  // read before it stays.
  EXPECT_EQ(table.load_ftd(0, bad, 0), 0);
  EXPECT_EQ(table.fields_for_tag("GOOD"), mask_of({0}));
  EXPECT_EQ(table.field(2)->attributes(0), nullptr);  // never reached

  try {
    // With the flag 1, the same file throws with the file's path and ENODATA, and the records read
    // so far are kept as well.
    table.load_ftd(0, bad, 1);
    FAIL() << "no exception";
  } catch (const VeltINIException& e) {
    EXPECT_EQ(e.path(), bad);
    EXPECT_EQ(e.error(), static_cast<unsigned>(ENODATA));
  }
  EXPECT_EQ(table.fields_for_tag("GOOD"), mask_of({0}));
}

TEST_F(FileINITest, UnusableFtdFilesAndCountsAreErrors) {
  struct Case {
    std::string path;
    int file_type;
    unsigned error;
  } cases[] = {
      {(dir.path() / "missing.ftd").string(), 0, ENOENT},
      {dir.str(), 0, EISDIR},
      {ftd("huge.ftd", "[Field1]\nTag Number=2000000000\n"), 0, ERANGE},
      {ftd("huge2.ftd", "[Field1]\nAttribute Number=99999\n"), 0, ERANGE},
      {ftd("fine.ftd", "[Field1]\nTag Number=1\nTag Path 1=X\n"), -1, EINVAL},
      {ftd("fine2.ftd", "[Field1]\nTag Number=1\nTag Path 1=X\n"), 1 << 30, EINVAL},
  };
  for (const auto& c : cases) {
    // Each case fails both ways: 0 without the flag, and an exception carrying the case's errno
    // value with it. A missing file gives ENOENT, a folder EISDIR, an oversized Tag or Attribute
    // Number ERANGE, and a file type outside the accepted range EINVAL.
    EXPECT_EQ(table.load_ftd(c.file_type, c.path, 0), 0) << c.path;
    try {
      table.load_ftd(c.file_type, c.path, 1);
      ADD_FAILURE() << "no exception for " << c.path;
    } catch (const VeltINIException& e) {
      EXPECT_EQ(e.error(), c.error) << c.path;
    }
  }
  // A negative count means no records, not an error.
  EXPECT_EQ(table.load_ftd(0, ftd("neg.ftd", "[Field1]\nTag Number=-3\n"), 1), 1);
}

TEST_F(FileINITest, DriveFormPaths) {
  platform::drives_set_override(std::string("D=") + dir.str());
  ftd("FTD/HTML.FTD", "[Field1]\nTag Number=1\nTag Path 1=*TITLE\n");
  // The files were written as books.ini and FTD/HTML.FTD; these drive names differ from them in
  // case and still reach them.
  EXPECT_EQ(table.load("D:\\BOOKS.INI"), 1);
  EXPECT_EQ(table.load_ftd(0, "D:\\ftd\\html.ftd", 1), 1);
  platform::drives_set_override(std::nullopt);
  // The records stay after the drive mapping is removed.
  EXPECT_EQ(table.fields_for_tag("HTML/TITLE"), mask_of({1}));
}

TEST_F(FileINITest, RecordsWriteAndReadBack) {
  std::string path = (dir.path() / "out.ftd").string();
  ProfileFile out(path, 1);
  out.set_section("Field1");
  // Each write returns nonzero on success; the counts written afterwards tell load_ftd to read one
  // tag and one attribute back.
  ASSERT_NE(CVeltTag("HTML*").write(out, 1), 0);
  ASSERT_NE(CVeltAttribute("*IMG", "ALT").write(out, 1), 0);
  out.write_int("Tag Number", 1);
  out.write_int("Attribute Number", 1);
  ASSERT_EQ(table.load_ftd(0, path, 1), 1);
  // HTML* matches HTML/P, and *IMG with the name ALT matches BODY/IMG.
  EXPECT_EQ(table.fields_for_tag("HTML/P"), mask_of({1}));
  EXPECT_EQ(table.fields_for_attribute("BODY/IMG", "ALT"), mask_of({1}));
}

TEST(FieldMask, BytesKeepTheEngineBitOrder) {
  std::uint8_t bytes[16] = {};
  bytes[0] = 0x21;   // fields 0 and 5
  bytes[15] = 0x80;  // field 127
  FieldMask mask = field_mask_from_bytes(bytes);
  // Field n is bit n mod 8 of byte n / 8, low bit first: 0x21 sets bits 0 and 5 of byte 0, and
  // 0x80 is bit 7 of byte 15, which is field 127.
  EXPECT_EQ(mask, mask_of({0, 5, 127}));
  std::uint8_t back[16];
  field_mask_to_bytes(mask, back);
  // Converting back gives the same 16 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 16), std::string(reinterpret_cast<char*>(bytes), 16));
}

}  // namespace
}  // namespace koru::config
