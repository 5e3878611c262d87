/*
 * Checks that FileCFG reads a configuration file into its settings and derives further paths from
 * them. SetUp maps drive D to the test's temporary folder, so drive-form names such as
 * D:\CFG\BOOKS.CFG reach real files, and TearDown removes the mapping again. TraceCapture points
 * the debug trace at a file in that folder, so the lines written during a load can be searched.
 * The tests cover path derivation, file type records, error reporting, the temp folder, and how
 * document_url turns a document name into a web or file address.
 */
#include "koru/config/file_cfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "koru/config/url_path.h"
#include "koru/platform/paths.h"
#include "koru/platform/trace.h"
#include "temp_dir.h"

namespace koru::config {
namespace {

// Sends the debug trace to a file of the test's folder for the fixture's life.
class TraceCapture {
 public:
  // trace_reset follows each change of KORU98_TRACE, here and in the destructor, so that the trace
  // starts again under the current setting.
  explicit TraceCapture(const testing::TempDir& dir) : m_path(dir.path() / "trace.log") {
    ::setenv("KORU98_TRACE", m_path.c_str(), 1);
    platform::trace_reset();
  }
  ~TraceCapture() {
    ::unsetenv("KORU98_TRACE");
    platform::trace_reset();
  }
  std::string text() const { return testing::read_file(m_path); }

 private:
  std::filesystem::path m_path;
};

class FileCFGTest : public ::testing::Test {
 protected:
  // The override text has the form LETTER=folder, so D stands for the test's temporary folder.
  void SetUp() override { platform::drives_set_override(std::string("D=") + dir.str()); }
  // Passing nullopt removes the mapping so that it does not carry over into later tests.
  void TearDown() override { platform::drives_set_override(std::nullopt); }

  // Writes the configuration under the mapped drive D and loads it as D:\CFG\BOOKS.CFG.
  void load_drive(const std::string& text) {
    dir.write("CFG/BOOKS.CFG", text);
    result = cfg.load("D:\\CFG\\BOOKS.CFG");
  }

  // dir is declared before trace because trace uses dir's path in its initialiser; members are
  // destroyed in reverse order, so the trace variable is unset before the folder goes away.
  testing::TempDir dir;
  TraceCapture trace{dir};
  FileCFG cfg;
  // Stays -1 until load_drive stores what load returned, which is 1 on success and 0 when the file
  // cannot be read.
  int result = -1;
};

TEST_F(FileCFGTest, DriveFormPathsAreDerivedFromTheFolders) {
  load_drive(
      "[General Definitions]\n"
      "IndexName=\"BOOKS\"\n"
      "IndexFolder=D:\\INDEX\\\n"
      "IndexDynamic=1\n"
      "[File Names]\n"
      "LOGFile=E:\\LOGS\\B.LOG\n"
      "TempFolder=D:\\TMP\\\n");
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(cfg.has_error());
  EXPECT_EQ(cfg.path(), "D:\\CFG\\BOOKS.CFG");
  EXPECT_EQ(cfg.folder(), "D:\\CFG");
  // The quotes around IndexName are dropped, and so is the trailing backslash of IndexFolder.
  EXPECT_EQ(cfg.index_name(), "BOOKS");
  EXPECT_EQ(cfg.index_folder(), "D:\\INDEX");
  EXPECT_EQ(cfg.index_dynamic(), 1);
  EXPECT_EQ(cfg.definition_path(), "D:\\INDEX\\BOOKS.ini");
  // The .idx and .fin paths are built from the configuration file's own folder, not from
  // IndexFolder.
  EXPECT_EQ(cfg.file_list_path(), "D:\\CFG\\BOOKS.idx");
  EXPECT_EQ(cfg.fin_path(), "D:\\CFG\\BOOKS.fin");
  EXPECT_EQ(cfg.log_path(), "E:\\LOGS\\B.LOG");
  // With no INIFile key, ini_file stays empty and the definition path is derived as above.
  EXPECT_EQ(cfg.ini_file(), "");
  EXPECT_EQ(cfg.status_file(), "BOOKS.ind");
  EXPECT_EQ(cfg.temp_folder(), "D:\\TMP");
  // Without a CodePage key, the code page is windows-1252.
  EXPECT_EQ(cfg.code_page(), "windows-1252");
}

TEST_F(FileCFGTest, PosixFormPathsBecomeInternal) {
  std::string cfg_path =
      dir.write("etc/books.cfg",
                "[General Definitions]\n"
                "IndexName=BOOKS\n"
                "IndexFolder=/srv/koru/base/\n"
                "WWWRootFolder=/srv/web/\n"
                "CodePage=iso-8859-1\n"
                "[File Names]\n"
                "IDXFile=lists/books.idx\n")
          .string();
  // The file is loaded by its native POSIX name, with no drive mapping involved.
  EXPECT_EQ(cfg.load(cfg_path), 1);
  const std::string folder = platform::to_internal((dir.path() / "etc").string());
  EXPECT_EQ(cfg.folder(), folder);
  // Forward slashes become backslashes and the trailing separator is dropped.
  EXPECT_EQ(cfg.index_folder(), "\\srv\\koru\\base");
  EXPECT_EQ(cfg.www_root_folder(), "\\srv\\web");
  EXPECT_EQ(cfg.code_page(), "iso-8859-1");
  EXPECT_EQ(cfg.definition_path(), "\\srv\\koru\\base\\BOOKS.ini");
  // A relative IDXFile is joined to the configuration file's folder.
  EXPECT_EQ(cfg.file_list_path(), folder + "\\lists\\books.idx");
  // Without LOGFile, the log path is that folder plus IndexName and .log.
  EXPECT_EQ(cfg.log_path(), folder + "\\BOOKS.log");
}

TEST_F(FileCFGTest, DefinitionFileNameIsJoinedUnlessAbsolute) {
  struct Case {
    const char* ini;
    const char* expected;
  } cases[] = {
      {"C:\\DEF\\BOOKS.INI", "C:\\DEF\\BOOKS.INI"},
      {"DEF\\BOOKS.INI", "D:\\INDEX\\DEF\\BOOKS.INI"},
      {"\\DEF\\BOOKS.INI", "\\DEF\\BOOKS.INI"},
      {"/etc/def/books.ini", "\\etc\\def\\books.ini"},
      {"C:BOOKS.INI", "D:\\INDEX\\C:BOOKS.INI"},  // no backslash after the colon
  };
  // The same FileCFG is loaded once per case, and each load replaces the INIFile value of the one
  // before.
  for (const auto& c : cases) {
    load_drive(std::string("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\n"
                           "[File Names]\nINIFile=") +
               c.ini + "\n");
    EXPECT_EQ(cfg.definition_path(), c.expected) << c.ini;
  }
}

TEST_F(FileCFGTest, FileTypesAreReadIntoTheGivenObject) {
  // The FileCFG takes the unique_ptr and reads the file type records into it.
  cfg.set_file_types(std::make_unique<CVeltFileIDX>());
  load_drive(
      "[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\nFile Types=2\n"
      "[FileType1]\nName=HTML papers\nFTD=html.ftd\nFormat=HTML\n");
  // File Types=2 gives two records although only [FileType1] exists: record 0 comes from section
  // FileType1, while record 1 has no section and stays empty.
  ASSERT_EQ(cfg.file_type_count(), 2);
  EXPECT_EQ(cfg.file_type(0)->m_strName, "HTML papers");
  EXPECT_EQ(cfg.file_type(0)->m_strFormat, "HTML");
  EXPECT_EQ(cfg.file_type(0)->m_strFTD, "html.ftd");
  EXPECT_EQ(cfg.file_type(1)->m_strName, "");
  EXPECT_EQ(cfg.file_type(1)->m_strFTD, "");
  // An index past the count gives nullptr here, and ftd_path gives an empty string for such an
  // index.
  EXPECT_EQ(cfg.file_type(2), nullptr);
  // The FTD name is joined to IndexFolder.
  EXPECT_EQ(cfg.ftd_path(0), "D:\\INDEX\\html.ftd");
  EXPECT_EQ(cfg.ftd_path(5), "");

  // Loading again replaces the records.
  load_drive("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\nFile Types=-3\n");
  // A negative count gives no records rather than an error.
  EXPECT_EQ(cfg.file_type_count(), 0);
}

TEST_F(FileCFGTest, AbsurdFileTypeCountIsAnErrorNotALoop) {
  CVeltFileIDX types;
  // The test keeps the object itself so that it can check the object after the load.
  cfg.set_file_types(&types, false);
  load_drive("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\nFile Types=2000000000\n");
  // The count 2000000000 is refused before any record is made, and the error message names the
  // File Types key.
  EXPECT_EQ(types.size(), 0u);
  EXPECT_TRUE(cfg.has_error());
  EXPECT_NE(cfg.error_message().find("File Types"), std::string::npos);
}

TEST_F(FileCFGTest, FileTypesAreNotReadWithoutAnObject) {
  load_drive("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\nFile Types=1\n");
  // Without set_file_types there is no object, so the File Types count is ignored.
  EXPECT_EQ(cfg.file_types(), nullptr);
  EXPECT_EQ(cfg.file_type_count(), 0);
}

TEST_F(FileCFGTest, MissingRequiredKeysSetTheErrorFlagAndReadingGoesOn) {
  // IndexName and IndexFolder are missing, and IndexDynamic is not a number.
  load_drive("[General Definitions]\nIndexDynamic=x\n[File Names]\nFINFile=F.FIN\n");
  // The load still returns 1; only has_error reports the missing keys.
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(cfg.has_error());
  EXPECT_EQ(cfg.index_dynamic(), 0);
  EXPECT_EQ(cfg.fin_path(), "D:\\CFG\\F.FIN");
  // With both the name and the folder empty, the definition path is only the backslash and .ini.
  EXPECT_EQ(cfg.definition_path(), "\\.ini");
  const std::string log = trace.text();
  EXPECT_NE(log.find("FileCFG::SetError: config file D:\\CFG\\BOOKS.CFG:  <IndexName> is not defined"),
            std::string::npos);
  // Both missing keys are traced, so reading went on past the first one.
  EXPECT_NE(log.find("<IndexFolder> is not defined"), std::string::npos);
}

TEST_F(FileCFGTest, UnreadableConfigurationIsReported) {
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {(dir.path() / "missing.cfg").string(), "does not exist"},
      {dir.str(), "is a folder"},
      {"Q:\\UNMAPPED\\BOOKS.CFG", "does not exist"},
  };
  for (const auto& c : cases) {
    // Each case returns 0, sets the error flag, leaves index_name empty and puts the reason into
    // the message; an unmapped drive letter counts as a file that does not exist.
    EXPECT_EQ(cfg.load(c.path), 0) << c.path;
    EXPECT_TRUE(cfg.has_error());
    EXPECT_NE(cfg.error_message().find(c.why), std::string::npos) << cfg.error_message();
    EXPECT_EQ(cfg.index_name(), "");
  }
}

TEST_F(FileCFGTest, EmptyTempFolderIsTheSystemOne) {
  load_drive("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\n");
  std::string expected = platform::to_internal(std::filesystem::temp_directory_path().string());
  // The expected value drops a trailing backslash, as temp_folder does.
  if (!expected.empty() && expected.back() == '\\') expected.pop_back();
  EXPECT_EQ(cfg.temp_folder(), expected);
}

TEST_F(FileCFGTest, DocumentUrlMapsTheWebRootAndFallsBackToFileAddresses) {
  load_drive(
      "[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\n"
      "WWWRootFolder=E:\\WEB\\\nWWWAddress=http://www.example.org\n");
  struct Case {
    std::string doc;
    std::string url;
  } cases[] = {
      {"E:\\WEB\\PAPERS\\A.HTM", "http://www.example.org/PAPERS/A.HTM"},
      {"e:\\web\\papers\\a.htm", "http://www.example.org/papers/a.htm"},
      {"E:\\WEB\\PAPERS\\A B#1.HTM", "http://www.example.org/PAPERS/A%20B%231.HTM"},
      {"E:\\WEBSITE\\A.HTM", "file://E|/WEBSITE/A.HTM"},  // E is not mapped
      {"E:\\WEB", "file://E|/WEB"},
      {"D:\\PAPERS\\A.HTM", "file://" + dir.str() + "/PAPERS/A.HTM"},
      {"/home/reader/a b.htm", "file:///home/reader/a%20b.htm"},
  };
  // A name under WWWRootFolder becomes WWWAddress plus the rest of the name with forward slashes.
  // The root is matched without regard to case, the document keeps its own case, and characters
  // such as space and # are percent-encoded. A name that only begins with the root's letters, or
  // the root itself, falls back to a file address; an unmapped drive is written as E|, while the
  // mapped D becomes its real folder.
  for (const auto& c : cases) EXPECT_EQ(cfg.document_url(c.doc), c.url) << c.doc;
  // A relative name is taken from the current folder, never as a host name.
  EXPECT_EQ(cfg.document_url("papers\\a.htm"),
            "file://" + url_encode_path((std::filesystem::current_path() / "papers/a.htm").string()));
}

TEST_F(FileCFGTest, DocumentUrlWithPosixWebRoot) {
  load_drive(
      "[General Definitions]\nIndexName=BOOKS\nIndexFolder=/srv/koru\n"
      "WWWRootFolder=/srv/web\nWWWAddress=https://papers.example.org/koru/\n");
  // The trailing slash of WWWAddress is not doubled, and the backslash form of the same name maps
  // the same way.
  EXPECT_EQ(cfg.document_url("/srv/web/p/a.html"), "https://papers.example.org/koru/p/a.html");
  EXPECT_EQ(cfg.document_url("\\srv\\web\\p\\a.html"), "https://papers.example.org/koru/p/a.html");
  EXPECT_EQ(cfg.document_url("/srv/website/a.html"), "file:///srv/website/a.html");
}

TEST_F(FileCFGTest, DocumentUrlWithEmptyWebRoot) {
  load_drive(
      "[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\n"
      "WWWAddress=http://www.example.org\n");
  // With no WWWRootFolder, a root-relative name maps to the address, but a name with a drive
  // letter does not.
  EXPECT_EQ(cfg.document_url("\\PAPERS\\A.HTM"), "http://www.example.org/PAPERS/A.HTM");
  EXPECT_EQ(cfg.document_url("C:\\PAPERS\\A.HTM"), "file://C|/PAPERS/A.HTM");

  // Without an address nothing maps to the web.
  load_drive("[General Definitions]\nIndexName=BOOKS\nIndexFolder=D:\\INDEX\n");
  EXPECT_EQ(cfg.document_url("\\PAPERS\\A.HTM"), "file:///PAPERS/A.HTM");
}

}  // namespace
}  // namespace koru::config
