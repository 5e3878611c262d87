/*
 * Tests the INI-style profile functions. profile_find returns a value or nullopt, profile_string
 * and profile_int fall back to a default, and profile_sections and profile_keys list names.
 * profile_write and profile_erase rewrite the file in place. ProfileTest writes kSample into a
 * fresh temporary folder for every test, so no test sees another's writes. The cases fix the
 * parsing rules, the exact bytes left by a write, which input is refused, how changes made by
 * others are noticed, and whether updates survive concurrent writers.
 */
#include "koru/platform/profile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <random>
#include <thread>

#include "temp_dir.h"

namespace koru::platform {
namespace {

using testing::TempDir;
using testing::read_file;

// One file with the awkward cases a definition or configuration file shows.
constexpr std::string_view kSample =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[VELT]\r\n"
    "  SIGN = VELT01  \r\n"
    "TextBaseName=BOOKS\r\n"
    "Quoted=\"  spaced value  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"x'\r\n"
    "Lone=\"\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "# hash comment=1\r\n"
    ";Commented=1\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Inline=value ; not a comment\r\n"
    "Eq=a=b\r\n"
    "[velt]\r\n"
    "Later=hidden by the first section\r\n"
    "[ Field1 ] trailing text\r\n"
    "NAME=Title\r\n"
    "[Unclosed\r\n"
    "k=v\r\n"
    "[Last]\r\n"
    "Final=no newline at end";

class ProfileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // path uses dir, so dir must stay declared first for member initialization order.
  std::string path = dir.write("sample.ini", kSample).string();
};

// Section and key names compare regardless of case, and spaces around keys and values are trimmed.
// Matching double or single quotes are removed, while mismatched or lone quotes stay. Lines
// starting with ';' or '#' are comments. The first of duplicate keys or sections wins. ';' after a
// value belongs to it, and only the first '=' splits a line. Keys before any section belong to
// none. Text after "]" is ignored, an unclosed "[" still opens a section, and the last line is
// read without a line end.
TEST_F(ProfileTest, ReadsValuesWithPrivateProfileRules) {
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"VELT", "SIGN", "VELT01"},
      {"velt", "textbasename", "BOOKS"},
      {"VELT", "Quoted", "  spaced value  "},
      {"VELT", "Single", "x"},
      {"VELT", "Mismatched", "\"x'"},
      {"VELT", "Lone", "\""},
      {"VELT", "Empty", ""},
      {"VELT", "NoEquals", std::nullopt},
      {"VELT", "# hash comment", std::nullopt},
      {"VELT", ";Commented", std::nullopt},
      {"VELT", "Dup", "first"},
      {"VELT", "Inline", "value ; not a comment"},
      {"VELT", "Eq", "a=b"},
      {"VELT", "Later", std::nullopt},
      {"VELT", "orphan", std::nullopt},
      {"FIELD1", "name", "Title"},
      {"Unclosed", "k", "v"},
      {"Last", "Final", "no newline at end"},
      {"Missing", "SIGN", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(profile_find(path, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, CutsValuesAndDefaults) {
  std::string long_value(300, 'x');
  long_value[198] = 'A';
  long_value[199] = 'B';
  ASSERT_TRUE(profile_write(path, "VELT", "TEXTBASETITLE", long_value));
  // The limit 199 cuts the 300-character value so that it ends with the 'A' at index 198 and
  // leaves out the 'B' at 199.
  auto v = profile_find(path, "VELT", "TEXTBASETITLE", 199);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 199u);
  EXPECT_EQ(v->back(), 'A');
  EXPECT_EQ(profile_string(path, "VELT", "nothing", "NONE-000"), "NONE-000");
  // The default is used only when no value is found; a present but empty value gives "". A missing
  // file or a folder also gives the default.
  EXPECT_EQ(profile_string(path, "VELT", "Empty", "NONE-000"), "");
  EXPECT_EQ(profile_string(dir.str() + "/absent.ini", "VELT", "SIGN", "d"), "d");
  EXPECT_EQ(profile_string(dir.str(), "VELT", "SIGN", "d"), "d");  // a folder is no file
}

// Digits are read after an optional sign up to the first non-digit, with no hex and quotes
// stripped first. Values beyond 32 bits wrap: 4294967295 gives -1 and 2147483648 gives INT32_MIN.
TEST_F(ProfileTest, ReadsIntegersLikeTheSystem) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},  {"12abc", 12}, {"-5", -5},        {"+7", 7},          {"abc", 0},
      {"-", 0},    {"-1", -1},    {"007", 7},        {"4294967295", -1}, {"2147483648", INT32_MIN},
      {"1 2", 1},  {"0x10", 0},   {"\"42\"", 42},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same key, so each read must see the value just written rather than
    // an earlier one.
    ASSERT_TRUE(profile_write(path, "Ints", "v", c.text));
    EXPECT_EQ(profile_int(path, "Ints", "v", -1), c.expected) << c.text;
  }
  EXPECT_EQ(profile_int(path, "Ints", "absent", -1), -1);
  // An empty value gives the default, whereas "abc" gives 0.
  EXPECT_EQ(profile_int(path, "VELT", "Empty", -1), -1);
  EXPECT_EQ(profile_int(dir.str() + "/absent.ini", "Ints", "v", 33), 33);
}

TEST_F(ProfileTest, ListsSectionsAndKeysOnce) {
  // Sections are listed once in file order, spelled as first seen ("VELT", not "velt") and trimmed
  // ("Field1").
  EXPECT_EQ(profile_sections(path),
            (std::vector<std::string>{"VELT", "Field1", "Unclosed", "Last"}));
  EXPECT_EQ(profile_keys(path, "field1"), (std::vector<std::string>{"NAME"}));
  auto keys = profile_keys(path, "VELT");
  // Duplicate keys appear once, and a key line without '=' still counts as a key.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Dup"), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "NoEquals"), 1);
  EXPECT_TRUE(profile_sections(dir.str() + "/absent.ini").empty());
}

TEST_F(ProfileTest, WriteReplacesOnlyTheLineAskedFor) {
  // Only the first "Dup" line changes, and it keeps its own spelling and CRLF. The second copy and
  // every other byte stay as they were.
  ASSERT_TRUE(profile_write(path, "velt", "DUP", "new"));
  std::string expected(kSample);
  expected.replace(expected.find("Dup=first"), 9, "Dup=new");
  EXPECT_EQ(read_file(path), expected);

  // A new key goes after the last key of the first section, with the file's line ends.
  ASSERT_TRUE(profile_write(path, "FIELD1", "FIELDRULES", "PROXIMITY"));
  EXPECT_NE(read_file(path).find("NAME=Title\r\nFIELDRULES=PROXIMITY\r\n[Unclosed"), std::string::npos);

  // A key of the last line, which has no line end, and a new section after it.
  ASSERT_TRUE(profile_write(path, "Last", "Other", "1"));
  ASSERT_TRUE(profile_write(path, "New Section", "K", "v"));
  EXPECT_EQ(profile_find(path, "Last", "Final"), "no newline at end");
  EXPECT_EQ(profile_find(path, "Last", "Other"), "1");
  EXPECT_EQ(profile_find(path, "new section", "k"), "v");
  EXPECT_EQ(profile_find(path, "VELT", "Later"), std::nullopt);
}

TEST_F(ProfileTest, WritesNewFilesAndRefusesLinesInValues) {
  std::string fresh = dir.str() + "/fresh.ini";
  ASSERT_TRUE(profile_write(fresh, "A", "k", "v"));
  // A new file uses "\n" line ends and holds just the header and the key.
  EXPECT_EQ(read_file(fresh), "[A]\nk=v\n");
  ASSERT_TRUE(profile_write(fresh, "A", "k2", "\"quoted\""));
  EXPECT_EQ(profile_find(fresh, "A", "k2"), "quoted");

  std::string before = read_file(fresh);
  // A value with a line break, a key with '=' or NUL, an empty key, or a section with "]" or a
  // line break is refused, and the file is left byte for byte as before.
  EXPECT_FALSE(profile_write(fresh, "A", "k", "v\n[Injected]\nx=1"));
  EXPECT_FALSE(profile_write(fresh, "A", "k=x", "v"));
  EXPECT_FALSE(profile_write(fresh, "A]\n[B", "k", "v"));
  EXPECT_FALSE(profile_write(fresh, "A", std::string_view("k\0x", 3), "v"));
  EXPECT_FALSE(profile_write(fresh, "A", "", "v"));
  EXPECT_EQ(read_file(fresh), before);
  EXPECT_FALSE(profile_write(dir.str() + "/no/such/folder/x.ini", "A", "k", "v"));
}

TEST_F(ProfileTest, WriteKeepsPermissionsAndFollowsLinks) {
  // The target gets mode 0640 first so the test can check that a write through the symlink keeps
  // it.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string link = dir.str() + "/link.ini";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(profile_write(link, "VELT", "SIGN", "NEW"));
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(profile_find(path, "VELT", "SIGN"), "NEW");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(ProfileTest, EraseRemovesKeysAndWholeSections) {
  // Every line with the key goes, matched regardless of case.
  ASSERT_TRUE(profile_erase(path, "VELT", "dup"));
  EXPECT_EQ(profile_find(path, "VELT", "Dup"), std::nullopt);  // the second copy went too
  EXPECT_EQ(profile_find(path, "VELT", "SIGN"), "VELT01");
  // An empty key erases every matching section, including the duplicate [velt], while text before
  // the first section stays; erasing from a missing file counts as success.
  ASSERT_TRUE(profile_erase(path, "velt", ""));
  EXPECT_EQ(profile_find(path, "VELT", "Later"), std::nullopt);  // no duplicate shows through
  EXPECT_EQ(profile_find(path, "FIELD1", "NAME"), "Title");
  EXPECT_EQ(read_file(path).substr(0, 19), "; leading comment\r\n");
  EXPECT_TRUE(profile_erase(dir.str() + "/absent.ini", "A", "k"));
}

TEST_F(ProfileTest, SeesChangesMadeBehindItsBack) {
  std::string p = dir.write("change.ini", "[A]\nk=1\n").string();
  EXPECT_EQ(profile_find(p, "A", "k"), "1");
  // Rewriting with content of the same length must still be noticed, so file size alone cannot
  // decide whether to parse again.
  dir.write("change.ini", "[A]\nk=2\n");  // same size, same inode
  EXPECT_EQ(profile_find(p, "A", "k"), "2");
  // A file left alone for a while is kept parsed; a rewrite that restores
  // its size and modification time still changes its status-change time.
  const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  // Setting access and modification times to a fixed old value and waiting over two seconds makes
  // the file one that has been left alone, so a change must be found through the status-change
  // time, as at 390.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  ::usleep(2'100'000);
  EXPECT_EQ(profile_find(p, "A", "k"), "2");
  EXPECT_EQ(profile_find(p, "a", "K"), "2");
  dir.write("change.ini", "[A]\nk=3\n");
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  EXPECT_EQ(profile_find(p, "A", "k"), "3");
  std::filesystem::remove(p);
  EXPECT_EQ(profile_find(p, "A", "k"), std::nullopt);
}

// Two threads and a forked child each add 25 distinct keys, so 75 keys afterwards means no write
// overwrote another's, across threads and across processes.
TEST(ProfileConcurrency, WritersDoNotLoseEachOthersUpdates) {
  TempDir dir;
  std::string path = dir.str() + "/shared.ini";
  auto writer = [&](const std::string& who) {
    for (int i = 0; i < 25; ++i) profile_write(path, "Recent", who + std::to_string(i), "x");
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves through _exit so it does not go on running the parent's tests or exit
    // handlers.
    writer("p");
    ::_exit(0);
  }
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(profile_keys(path, "Recent").size(), 75u);
}

TEST(ProfileRobustness, SurvivesHugeLinesJunkAndNuls) {
  TempDir dir;
  // A 4 MiB value (4 << 20 bytes) and a NUL inside a value, where "ab\0cd" reads as "ab", come
  // before junk from a fixed seed, so every run uses the same bytes.
  std::string text = "[A]\nbig=" + std::string(4 << 20, 'v') + "\n";
  text += std::string("nul=ab\0cd\n", 10);
  text += "[\0B]\nx=1\n";
  std::mt19937 rng(42);
  for (int i = 0; i < 200000; ++i) text += static_cast<char>(rng());
  text += "\n[Z]\nafter=junk\n";
  std::string path = dir.write("junk.ini", text).string();

  EXPECT_EQ(profile_find(path, "A", "big", 199)->size(), 199u);
  EXPECT_EQ(profile_find(path, "A", "big")->size(), 4u << 20);
  EXPECT_EQ(profile_find(path, "A", "nul"), "ab");
  // A section after 200000 random bytes is still found.
  EXPECT_EQ(profile_find(path, "Z", "after"), "junk");
  profile_sections(path);
  ASSERT_TRUE(profile_write(path, "Z", "added", "1"));
  // The original bytes come back unchanged as the start of the file after the write.
  EXPECT_EQ(read_file(path).substr(0, text.size()), text);  // binary bytes kept as they were

  // A FIFO or a device is no profile file: read as missing without blocking, never rewritten.
  std::string fifo = dir.str() + "/fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(profile_find(fifo, "A", "k"), std::nullopt);
  EXPECT_FALSE(profile_write(fifo, "A", "k", "v"));
  // A device is treated like a missing file, so the default 5 comes back.
  EXPECT_EQ(profile_int("/dev/zero", "A", "k", 5), 5);

  // A byte-order mark does not hide the first section, and stays on writing.
  std::string bom = dir.write("bom.ini", "\xEF\xBB\xBF[First]\nk=1\n").string();
  // The byte-order mark is skipped when reading and kept in front of the first section when
  // writing.
  EXPECT_EQ(profile_find(bom, "first", "k"), "1");
  ASSERT_TRUE(profile_write(bom, "First", "k", "2"));
  EXPECT_EQ(read_file(bom), "\xEF\xBB\xBF[First]\nk=2\n");
}

}  // namespace
}  // namespace koru::platform
