/*
 * Tests CTextbaseConnection::open, and the lookups it makes possible, against a textbase written
 * into a fresh temporary folder. The fixture points KORU98_SETTINGS at a settings file that names
 * an index configuration. That configuration names the index folder, which holds the definition
 * file, a PRELOAD component and an FTD file. Each test rewrites or removes one of these pieces
 * before opening. Every message the connection shows is captured through the platform message
 * hook, so a success case can require silence and a failure case can require exactly one message
 * with an exact text. Failures run as a table of parameterized cases, each of which arranges one
 * defect and gives the message it expects.
 */
#include "koru/search/textbase_connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "koru/platform/message.h"
#include "koru/platform/settings.h"
#include "temp_dir.h"

namespace koru::search {
namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  // Each saved variable is put back as it was: its old value is set again, or the variable is
  // removed if it did not exist before the test.
  ~Environment() {
    for (const auto& [name, value] : m_saved)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  void set(const std::string& name, const std::string& value) {
    // Only the first set of a name records the old value, so setting the same variable twice in
    // one test still restores the value from before the test.
    if (!m_saved.count(name)) {
      const char* old = std::getenv(name.c_str());
      // nullopt marks a variable that was absent, so the destructor removes it rather than leaving
      // it set to an empty string.
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// Turns each '/' into '\', for example "/tmp/k/tb" into "\tmp\k\tb"; expected paths are built this
// way because the connection reports paths with backslashes.
std::string internal(const std::string& posix) {
  std::string out;
  for (char c : posix) out += c == '/' ? '\\' : c;
  return out;
}

// A textbase the engine starts on: definition file, the smallest PRELOAD
// component, an index configuration with one file type and its FTD file, and
// the settings file naming the configuration. The engine's own copy of the
// platform layer sees the settings (and [Drives]) through KORU98_SETTINGS.
class ConnectionTest : public ::testing::Test {
 public:
  // Nothing is read until a test calls open(), so any test may still rewrite or remove these files
  // after SetUp.
  void SetUp() override {
    env.set("KORU98_SETTINGS", settings_path());
    env.set("SVCTEST", (dir.path() / "scratch").string());  // the engine's scratch folder
    platform::settings_set_override("");
    // The hook records the text and icon of every message and ignores the second string argument;
    // failure cases require exactly one entry here.
    platform::set_message_hook([this](const std::string& text, const std::string&, platform::MessageIcon icon) {
      messages.push_back(text);
      icons.push_back(icon);
    });
    write_definition();
    write_preload();
    // Maps the tag path HTML.HEAD.TITLE to field 1, which the first test checks through
    // fields_for_tag.
    dir.write("tb/html.ftd", "[Field1]\nTag Number=1\nTag Path 1=HTML.HEAD.TITLE\n");
    // IndexFolder points at the tb folder that holds the definition file, the PRELOAD component
    // and html.ftd.
    write_config("IndexFolder=" + folder() + "/tb\n");
    write_settings("ConfigFile=" + folder() + "/cfg/svc.cfg\n");
  }
  // The hook lambda captures this, so it is cleared before the fixture goes away.
  void TearDown() override { platform::set_message_hook(nullptr); }

  std::string folder() const { return dir.str(); }
  std::string settings_path() const { return (dir.path() / "settings.ini").string(); }

  // EXTRA is appended after the registry section, for example a [Drives] section for drive-letter
  // paths.
  void write_settings(const std::string& registry_lines, const std::string& extra = "") {
    dir.write("settings.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\n" + registry_lines + extra);
  }
  // FTD lets a failure case name a file-type description that does not exist.
  void write_config(const std::string& general_lines, const std::string& ftd = "html.ftd") {
    dir.write("cfg/svc.cfg", "[General Definitions]\nIndexName=SVCTEST\n" + general_lines +
                                 "File Types=1\n[FileType1]\nName=HTML\nFTD=" + ftd + "\nFormat=HTML\n");
  }
  void write_definition() {
    dir.write("tb/SVCTEST.ini",
              "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=SVCTEST\nTEXTBASEVERSION=1\n"
              "TEXTBASETITLE=Service test\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
              "[FIELD0]\nNAME=Text\n[FIELD1]\nNAME=Title\n[FIELD2]\nNAME=Author\n");
  }
  void write_preload() {
    // A 320-byte zero-filled header; each field is then written at a fixed offset.
    std::string header(320, '\0');
    // Writes V little-endian, low byte first: put_u32(260, 12) stores the bytes 0C 00 00 00 at
    // offsets 260 to 263.
    auto put_u32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) header[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put_u32(0, 0xFFFFFFFFu);
    header.replace(4, 7, "SVCTEST");
    header[15] = 0x03;
    header[16] = 24;
    header[17] = 1;
    put_u32(260, 12);
    put_u32(268, 316);  // section A: the 4 bytes after the header
    header[272] = 4;
    // The four bytes at offsets 316 to 319 end exactly at the 320-byte length, so the file is the
    // header plus section A and nothing more.
    header.replace(316, 4, "AAAA");
    dir.write("tb/PRELOAD/PRELOAD.QRN", header);
  }

  // dir is declared before env, so env is destroyed first and restores the variables before the
  // folder is removed.
  testing::TempDir dir;
  Environment env;
  std::vector<std::string> messages;
  std::vector<platform::MessageIcon> icons;
};

TEST_F(ConnectionTest, OpenStartsTheEngineAndLoadsWhatTheSearchNeeds) {
  // One document-list record: the 18-character path padded with 243 zero bytes to 261 bytes, which
  // makes it document 1.
  dir.write("tb/Text/Dict.qrn", std::string("/srv/papers/a.html") + std::string(261 - 18, '\0'));
  CTextbaseConnection connection;
  // open() returns 1 on success and 0 on failure.
  ASSERT_EQ(connection.open(), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(connection.textbase_handle(), 1);
  // Expected paths are the temporary folder in backslash form followed by \tb.
  const std::string tb = internal(folder()) + "\\tb";
  EXPECT_EQ(connection.configuration().definition_path(), tb + "\\SVCTEST.ini");
  EXPECT_EQ(connection.document_list().path(), tb + "\\Text\\Dict.qrn");
  // Field 0 comes from the application's own reading of the definition.
  EXPECT_TRUE(connection.field_definitions().is_defined(0));
  // Field 2 is defined only by the [FIELD2] section of the definition file.
  EXPECT_TRUE(connection.field_definitions().is_defined(2));
  EXPECT_TRUE(connection.field_definitions().fields_for_tag("HTML.HEAD.TITLE").test(1));
  std::string path;
  // document_path fills PATH with the record's text up to its first zero byte and returns 1.
  EXPECT_EQ(connection.document_path(1, path), 1);
  EXPECT_EQ(path, "/srv/papers/a.html");
  // The list holds a single record, so document 2 yields 0.
  EXPECT_EQ(connection.document_path(2, path), 0);
}

// The configuration and the settings use drive-letter paths, and [Drives] maps D to the temporary
// folder; the reported paths keep the drive form rather than the mapped folder.
TEST_F(ConnectionTest, DriveFormPathsGoThroughTheDriveMap) {
  write_config("IndexFolder=D:\\TB\\\n");
  write_settings("ConfigFile=D:\\CFG\\SVC.CFG\n", "[Drives]\nD=" + folder() + "\n");
  CTextbaseConnection connection;
  // On failure, the first captured message is printed to explain why open() failed.
  ASSERT_EQ(connection.open(), 1) << (messages.empty() ? "" : messages.front());
  EXPECT_EQ(connection.configuration().definition_path(), "D:\\TB\\SVCTEST.ini");
  EXPECT_EQ(connection.document_list().path(), "D:\\TB\\Text\\Dict.qrn");
}

// No Dict.qrn is written, yet open() succeeds; the missing list only shows when a path is asked
// for, and even then it fails silently without touching the output.
TEST_F(ConnectionTest, MissingDocumentListIsNoticedOnlyWhenAPathIsAsked) {
  CTextbaseConnection connection;
  ASSERT_EQ(connection.open(), 1);
  std::string path = "unchanged";
  EXPECT_EQ(connection.document_path(1, path), 0);
  EXPECT_EQ(path, "unchanged");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConnectionTest, OpenAgainRestartsAndCloseReleasesTheHighlighterOnce) {
  int released = 0;
  {
    CTextbaseConnection connection;
    ASSERT_EQ(connection.open(), 1);
    // Opening again must call the callback set here once, before the engine is restarted.
    connection.set_highlighter_release([&] { ++released; });
    ASSERT_EQ(connection.open(), 1);  // stops the running engine first
    EXPECT_EQ(released, 1);
    EXPECT_EQ(connection.textbase_handle(), 1);
    // This second callback is called by the destructor, which brings the total to two.
    connection.set_highlighter_release([&] { ++released; });
  }
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(messages.empty());
}

// One row of the failure table: a name used as the test name, a step that breaks the fixture, and
// the expected message built from the fixture's paths.
struct FailureCase {
  const char* name;
  std::function<void(ConnectionTest&)> arrange;
  std::function<std::string(const ConnectionTest&)> message;
  bool detail_follows = false;  // the message goes on with the reader's own explanation
};

// Combines the fixture, so every case starts from a textbase that opens, with the table rows as
// parameters.
class OpenFailureTest : public ConnectionTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must return 0, leave the connection closed with handle 0, and show exactly one
// message with no icon.
TEST_P(OpenFailureTest, TellsTheUserWhatIsWrongAndStaysClosed) {
  GetParam().arrange(*this);
  CTextbaseConnection connection;
  EXPECT_EQ(connection.open(), 0);
  EXPECT_FALSE(connection.is_open());
  EXPECT_EQ(connection.textbase_handle(), 0);
  ASSERT_EQ(messages.size(), 1u);
  const std::string expected = GetParam().message(*this);
  // With detail_follows set, the expected text must be a prefix and further text must follow it.
  if (GetParam().detail_follows) {
    EXPECT_EQ(messages[0].substr(0, expected.size()), expected);
    EXPECT_GT(messages[0].size(), expected.size());
  } else {
    EXPECT_EQ(messages[0], expected);
  }
  EXPECT_EQ(icons[0], platform::MessageIcon::kNone);
}

// Several cases share this fixed text, so it comes from the class constant rather than being built
// per case.
std::string bad_textbase(const ConnectionTest&) { return CTextbaseConnection::kBadTextbase; }
std::string no_value(const ConnectionTest&) { return CTextbaseConnection::kNoConfigFileValue; }

// The last lambda names each instantiated test after its row, for example
// Table/OpenFailureTest.SettingsFileMissing/...
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailureTest,
    ::testing::Values(
        FailureCase{"SettingsFileMissing",
                    [](ConnectionTest& t) { std::filesystem::remove(t.settings_path()); },
                    [](const ConnectionTest& t) { return "Cannot find the settings file " + t.settings_path(); }},
        FailureCase{"SettingsFileIsAFolder",
                    [](ConnectionTest& t) {
                      // The settings file is replaced by a folder with the same name.
                      std::filesystem::remove(t.settings_path());
                      std::filesystem::create_directory(t.settings_path());
                    },
                    [](const ConnectionTest& t) {
                      return "The settings file " + t.settings_path() + " is a folder, not a file";
                    }},
        FailureCase{"RegistrySectionMissing",
                    [](ConnectionTest& t) { t.dir.write("settings.ini", "[Files]\nConfigFile=x\n"); },
                    [](const ConnectionTest& t) {
                      // A settings file without the registry section is refused even if it
                      // contains a ConfigFile value elsewhere.
                      return "The settings file " + t.settings_path() +
                             " has no [HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98] section";
                    }},
        FailureCase{"ConfigFileValueMissing",
                    [](ConnectionTest& t) { t.write_settings("documentfile=/tmp/x.html\n"); }, no_value},
        FailureCase{"ConfigFileValueEmpty", [](ConnectionTest& t) { t.write_settings("ConfigFile=\n"); },
                    no_value},
        FailureCase{"ConfigurationMissing",
                    [](ConnectionTest& t) { t.write_settings("ConfigFile=" + t.folder() + "/cfg/none.cfg\n"); },
                    [](const ConnectionTest& t) {
                      // The configuration path appears exactly as the settings wrote it, with
                      // forward slashes, unlike the backslash paths in the FTD messages.
                      return "Cannot read the index configuration: config file " + t.folder() +
                             "/cfg/none.cfg does not exist";
                    }},
        FailureCase{"ConfigFileNamesAFolder",
                    [](ConnectionTest& t) { t.write_settings("ConfigFile=" + t.folder() + "/cfg\n"); },
                    [](const ConnectionTest& t) {
                      // ConfigFile names the cfg folder itself rather than a file inside it.
                      return "Cannot read the index configuration: config file " + t.folder() +
                             "/cfg is a folder, not a file";
                    }},
        FailureCase{"DefinitionFileMissing",
                    [](ConnectionTest& t) { std::filesystem::remove(t.dir.path() / "tb/SVCTEST.ini"); },
                    bad_textbase},
        FailureCase{"IndexFolderMissing", [](ConnectionTest& t) { t.write_config(""); }, bad_textbase},
        FailureCase{"EngineRefusesTheTextbase",
                    [](ConnectionTest& t) { std::filesystem::remove(t.dir.path() / "tb/PRELOAD/PRELOAD.QRN"); },
                    bad_textbase},
        FailureCase{"FileTypeDescriptionMissing",
                    [](ConnectionTest& t) { t.write_config("IndexFolder=" + t.folder() + "/tb\n", "none.ftd"); },
                    [](const ConnectionTest& t) {
                      // The FTD path is reported in backslash form inside the index folder,
                      // followed by a colon, a newline and the reader's own explanation.
                      return "Cannot read the file-type description " + internal(t.folder()) +
                             "\\tb\\none.ftd:\n";
                    },
                    true},
        FailureCase{"FileTypeDescriptionWithEmptyValue",
                    [](ConnectionTest& t) { t.dir.write("tb/html.ftd", "[Field1]\nTag Number=1\nTag Path 1=\n"); },
                    [](const ConnectionTest& t) {
                      // A Tag Path entry with an empty value makes html.ftd unreadable, and the
                      // open fails.
                      return "Cannot read the file-type description " + internal(t.folder()) +
                             "\\tb\\html.ftd:\n";
                    },
                    true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace koru::search
