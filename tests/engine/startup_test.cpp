// Engine start-up and shutdown over a small textbase on disk: result codes,
// the PRELOAD header and sections, the textbase date, the callback record.
#include "startup.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "bitmap.h"
#include "coding.h"
#include "definition.h"
#include "engine_state.h"
#include "handles.h"
#include "koru/platform/paths.h"
#include "preload.h"
#include "report.h"
#include "temp_dir.h"

namespace {

using koru::testing::TempDir;

// One PRELOAD section as build_preload writes it: its bytes go into the body, and its descriptor
// gives their offset and length.
struct Section {
  std::string bytes;
  // Descriptor values written instead of the real ones, when set.
  std::uint32_t offset_override = 0;
  // When set, the descriptor gets offset_override and the length of bytes, but the bytes are not
  // written, so the section can point past the file's end.
  bool use_override = false;
};

// The defaults agree with kDefinition: name BOOKS and highest field 3.
// HeaderMismatchesAreReportedAndStartUpGoesOn changes one of these header values at a time.
struct PreloadSpec {
  std::int32_t marker = -1;
  std::string name = "BOOKS";
  std::uint16_t version = 0x0300;
  std::uint8_t kind = 24;
  std::uint16_t highest_field = 3;
  std::uint32_t texts = 100;
  std::array<Section, 5> sections;
  std::size_t size = 0;  // padded up to this size
};

// Builds a header of zeros with the values written at fixed offsets, then appends the sections'
// bytes in order. Each section's offset is the header size plus the bytes already appended. For
// example, with A = "section A" and B empty, C lies 9 bytes past the header, while B's descriptor
// gets offset 0 and length 0.
std::string build_preload(const PreloadSpec& spec) {
  std::string out(velt::kPreloadHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  velt::encode_u32(p, static_cast<std::uint32_t>(spec.marker));
  // At most 9 name bytes are copied; the rest of the field stays zero.
  std::memcpy(p + 4, spec.name.data(), std::min<std::size_t>(9, spec.name.size()));
  velt::encode_u16(p + 14, spec.version);
  p[16] = spec.kind;
  velt::encode_u16(p + 17, spec.highest_field);
  velt::encode_u32(p + 260, spec.texts);
  const std::size_t at[5] = {268, 274, 280, 292, 304};
  std::string body;
  for (int s = 0; s < 5; ++s) {
    const Section& sec = spec.sections[static_cast<std::size_t>(s)];
    auto offset = static_cast<std::uint32_t>(out.size() + body.size());
    if (sec.use_override) offset = sec.offset_override;
    velt::encode_u32(p + at[s], sec.bytes.empty() && !sec.use_override ? 0 : offset);
    velt::encode_u16(p + at[s] + 4, static_cast<std::uint16_t>(sec.bytes.size()));
    if (!sec.use_override) body += sec.bytes;
  }
  out += body;
  // Padding only lengthens the file, with 0x55 bytes, and never cuts it.
  if (out.size() < spec.size) out.resize(spec.size, '\x55');
  return out;
}

const char* kDefinition =
    "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=BOOKS\nTEXTBASEVERSION=1\n"
    "TEXTBASETITLE=Proceedings\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
    "[FIELD1]\nNAME=Title\nHTML=TITLE\n[FIELD2]\nNAME=Body\n[FIELD3]\nNAME=Page\nINTERNAL=PAGE\n";

// Copies a section out through its handle and releases the pointer afterwards; a handle of 0 gives
// "<absent>", which no test section holds.
std::string section_bytes(int section) {
  velt::Handle h = velt::preload_section(section);
  if (h == 0) return "<absent>";
  auto* p = static_cast<const char*>(velt::handle_access(h));
  std::string out(p, velt::handle_size(h));
  velt::handle_release_ptr(h);
  return out;
}

// Its address is what the tests compare against wildcard_callback(), to see which callback record
// the engine holds.
std::uint8_t select_all(const char*, char**) { return 1; }

std::vector<std::int32_t> g_released;
void record_release(std::int32_t textbase) { g_released.push_back(textbase); }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("BOOKS", (dir_.path() / "scratch").c_str(), 1);
    definition_ = dir_.write("BOOKS.DEF", kDefinition).string();
    textbase_ = dir_.str() + "/tb/";
    // The report counts start from zero in every test, so report_counts() shows only this test's
    // reports.
    velt::report_reset();
  }
  void TearDown() override {
    // Shutdown runs after every test; the callback test shows that a shutdown with nothing running
    // is harmless.
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("BOOKS");
  }
  void write_preload(const PreloadSpec& spec) { dir_.write("tb/PRELOAD/PRELOAD.QRN", build_preload(spec)); }
  // Returns the engine_init result code: 1 on success; -5, -6 and -7 in the refusals the tests
  // below expect.
  std::int32_t init(const VELT_CALLBACKS* record = nullptr) {
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    return velt::engine_init(definition_.c_str(), record ? record : &none, textbase_.c_str());
  }
  TempDir dir_;
  std::string definition_;
  std::string textbase_;
};

TEST_F(StartupTest, RefusesBadRecordsAndMissingDefinitionsWithoutChangingState) {
  write_preload({});
  VELT_CALLBACKS v1 = velt::no_callbacks_record();
  v1.version = 1;
  // Version 1 and a null record are both refused with -6, and definitions that are missing, a
  // folder or null with -5; none of these starts the engine.
  EXPECT_EQ(-6, velt::engine_init(definition_.c_str(), &v1, textbase_.c_str()));
  EXPECT_EQ(-6, velt::engine_init(definition_.c_str(), nullptr, textbase_.c_str()));
  const VELT_CALLBACKS ok = velt::no_callbacks_record();
  EXPECT_EQ(-5, velt::engine_init((dir_.str() + "/none.def").c_str(), &ok, textbase_.c_str()));
  EXPECT_EQ(-5, velt::engine_init(dir_.str().c_str(), &ok, textbase_.c_str()));  // a folder
  EXPECT_EQ(-5, velt::engine_init(nullptr, &ok, textbase_.c_str()));
  EXPECT_FALSE(velt::engine_started());

  ASSERT_EQ(1, init());
  EXPECT_EQ(100u, velt::text_count());
  // A refused start-up leaves the running one as it was.
  EXPECT_EQ(-6, velt::engine_init(definition_.c_str(), &v1, textbase_.c_str()));
  EXPECT_TRUE(velt::engine_started());
  EXPECT_EQ(100u, velt::text_count());
}

TEST_F(StartupTest, ReadsHeaderSectionsAndDate) {
  PreloadSpec spec;
  spec.texts = 40000;
  spec.sections[0].bytes = "section A";
  // Built with an explicit length so that the zero byte stays in the section.
  spec.sections[2].bytes = std::string("\x02\x00top", 5);
  spec.sections[3].bytes = std::string(300, 'D');
  spec.sections[4].bytes = "E";
  write_preload(spec);
  // 15 March 1998 at noon local time; noon keeps the day the same whichever daylight-saving choice
  // mktime makes for tm_isdst -1.
  std::tm when{};
  when.tm_year = 98;
  when.tm_mon = 2;
  when.tm_mday = 15;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  const timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  ASSERT_EQ(0, ::utimes((dir_.path() / "tb/PRELOAD/PRELOAD.QRN").c_str(), times));

  ASSERT_EQ(1, init());
  EXPECT_EQ(0, velt::report_counts().textbase_errors);
  EXPECT_EQ(0, velt::report_counts().file_errors);
  EXPECT_EQ(40000u, velt::text_count());
  EXPECT_EQ(2u, velt::bitmap_chunk_count());
  // 98 * 10000 + (2 + 1) * 100 + 15 = 980315, from the file's modification time.
  EXPECT_EQ(980315, velt::textbase_date());
  EXPECT_EQ("section A", section_bytes(velt::kSectionA));
  EXPECT_EQ("<absent>", section_bytes(velt::kSectionB));  // length 0: nothing allocated
  EXPECT_EQ(spec.sections[2].bytes, section_bytes(velt::kSectionC));
  EXPECT_EQ(spec.sections[3].bytes, section_bytes(velt::kSectionD));
  EXPECT_EQ("E", section_bytes(velt::kSectionE));
}

TEST_F(StartupTest, SmallFilesAreReadWholeAndLargeOnesBySection) {
  // The sizes lie on both sides of 61440 bytes, the point where the test name says reading
  // switches from the whole file to single sections.
  for (std::size_t size : {std::size_t{61439}, std::size_t{61440}, std::size_t{70000}}) {
    SCOPED_TRACE(size);
    PreloadSpec spec;
    spec.sections[1].bytes = "bee";
    spec.sections[3].bytes = std::string(1000, 'd');
    // A section that reaches past the end of the file is reported and absent.
    spec.sections[4].bytes = "beyond";
    spec.sections[4].use_override = true;
    // Six bytes that start 3 bytes before the end reach 3 bytes past it: one file error is
    // reported, and the other sections still load.
    spec.sections[4].offset_override = static_cast<std::uint32_t>(size - 3);
    spec.size = size;
    write_preload(spec);
    velt::report_reset();
    ASSERT_EQ(1, init());
    EXPECT_EQ("bee", section_bytes(velt::kSectionB));
    EXPECT_EQ(std::string(1000, 'd'), section_bytes(velt::kSectionD));
    EXPECT_EQ("<absent>", section_bytes(velt::kSectionE));
    EXPECT_EQ(1, velt::report_counts().file_errors);
    EXPECT_STREQ("preload", velt::report_counts().last_file_error);
  }
}

TEST_F(StartupTest, HeaderMismatchesAreReportedAndStartUpGoesOn) {
  struct Case {
    const char* what;
    PreloadSpec spec;
  };
  // Each case changes one header value from its default; each mismatch is reported as 2110 while
  // init still returns 1.
  std::vector<Case> cases(7);
  cases[0] = {"marker", {}};
  cases[0].spec.marker = 0;
  cases[1] = {"name", {}};
  cases[1].spec.name = "BOOKZ";
  cases[2] = {"name longer", {}};
  // A longer name is also a mismatch, so the check is not a prefix match.
  cases[2].spec.name = "BOOKSX";
  cases[3] = {"version", {}};
  cases[3].spec.version = 0x0301;
  cases[4] = {"kind", {}};
  cases[4].spec.kind = 23;
  cases[5] = {"highest field", {}};
  cases[5].spec.highest_field = 4;
  cases[6] = {"absurd text count", {}};
  cases[6].spec.texts = 0xFFFFFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_preload(c.spec);
    velt::report_reset();
    ASSERT_EQ(1, init());
    EXPECT_EQ(2110, velt::report_counts().last_textbase_error);
  }
  // The absurd case runs last, so the 0 left here shows that its count was not taken.
  EXPECT_EQ(0u, velt::text_count());  // the absurd count is not taken
}

TEST_F(StartupTest, MissingOrTruncatedPreloadFailsTheStartUp) {
  // No PRELOAD file has been written yet.
  EXPECT_EQ(-7, init());
  EXPECT_FALSE(velt::engine_started());
  EXPECT_STREQ("preload", velt::report_counts().last_file_error);

  const std::string whole = build_preload({});
  // Empty, 4 bytes, and one byte short of the header all fail with -7 and leave no text count and
  // no section.
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, velt::kPreloadHeaderSize - 1}) {
    SCOPED_TRACE(size);
    dir_.write("tb/PRELOAD/PRELOAD.QRN", whole.substr(0, size));
    EXPECT_EQ(-7, init());
    EXPECT_FALSE(velt::engine_started());
    EXPECT_EQ(0u, velt::text_count());
    EXPECT_EQ(velt::Handle{0}, velt::preload_section(velt::kSectionA));
  }
  dir_.write("tb/PRELOAD/PRELOAD.QRN", whole);
  EXPECT_EQ(1, init());
}

TEST_F(StartupTest, CallbackRecordIsCopiedAndDroppedAtShutdown) {
  write_preload({});
  VELT_CALLBACKS record{};
  record.version = 2;
  record.wild_select = select_all;
  ASSERT_EQ(1, init(&record));
  // Clearing the caller's record after init does not change the engine's callback, because the
  // engine holds its own copy.
  record.wild_select = nullptr;  // the engine holds its own copy
  EXPECT_EQ(&select_all, velt::wildcard_callback());

  ASSERT_EQ(1, init());  // a start without shutdown replaces the run
  EXPECT_EQ(nullptr, velt::wildcard_callback());
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  ASSERT_NE(nullptr, none.slot3);
  EXPECT_EQ(1, none.slot3());

  velt::startup_set_lists_release(record_release);
  g_released.clear();
  // Only textbase handle 1 is shut down; 0 leaves the run and the release hook alone.
  velt::engine_uninit(0);  // nothing happens
  EXPECT_TRUE(velt::engine_started());
  EXPECT_TRUE(g_released.empty());
  velt::engine_uninit(1);
  EXPECT_FALSE(velt::engine_started());
  velt::engine_uninit(1);  // a second shutdown is harmless
  // The hook is called on both shutdowns, the second one included, even though the engine stopped
  // at the first.
  EXPECT_EQ((std::vector<std::int32_t>{1, 1}), g_released);
  velt::startup_set_lists_release(nullptr);

  // And the engine starts again in the same process.
  record.wild_select = select_all;
  ASSERT_EQ(1, init(&record));
  EXPECT_EQ(&select_all, velt::wildcard_callback());
}

TEST_F(StartupTest, RelativeTextbaseFolderLiesBelowTheWorkingFolder) {
  write_preload({});
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  EXPECT_EQ(1, velt::engine_init("BOOKS.DEF", &none, "tb/"));
  // Textbase folders ending in a backslash are accepted too.
  EXPECT_EQ(1, velt::engine_init("BOOKS.DEF", &none, "tb\\"));
  // The working folder is set back before the TempDir is removed.
  std::filesystem::current_path(saved);
}

TEST(TextbaseDate, YearPartIsTheYearMinus1900) {
  EXPECT_EQ(980315, velt::textbase_date_from(98, 2, 15));
  EXPECT_EQ(1010102, velt::textbase_date_from(101, 0, 2));
  // A year too large for the formula gives 2147483647, the largest int.
  EXPECT_EQ(2147483647, velt::textbase_date_from(2000000000, 11, 31));
}

TEST(CdromDrives, ListsOnlyMappedCdromFolders) {
  TempDir dir;
  koru::platform::drives_set_override("C=" + dir.str() + ";E=" + dir.str());
  char buffer[26];
  std::memset(buffer, '#', sizeof buffer);
  // Neither mapped folder counts as a CD drive, so nothing is written: the first byte stays '#',
  // and a null buffer also gives 0.
  EXPECT_EQ(0, velt::list_cdrom_drives(buffer));  // a temporary folder is no CD
  EXPECT_EQ('#', buffer[0]);
  EXPECT_EQ(0, velt::list_cdrom_drives(nullptr));
  koru::platform::drives_set_override(std::nullopt);
}

}  // namespace
