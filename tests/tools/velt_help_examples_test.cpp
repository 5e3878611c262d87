// The help page of the sample proceedings shows example queries: every one
// of them, as the page writes it today, finds at least one paper of the
// sample, and a quoted keyword is found and highlighted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "velt_run.h"

namespace {

using koru::testing::TempDir;
namespace fs = std::filesystem;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

// The page's character references, as the reader shows them.
std::string unescape(std::string s) {
  // &amp; comes last: if it were replaced first, "&amp;lt;" would become "&lt;" and then "<",
  // while the page means the literal text "&lt;".
  static const std::pair<const char*, const char*> kRefs[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [ref, c] : kRefs)
    for (std::size_t at; (at = s.find(ref)) != std::string::npos;) s.replace(at, std::string(ref).size(), c);
  return s;
}

// Every <code> of the page: the queries it tells the reader to type.
std::vector<std::string> examples(const std::string& page) {
  std::vector<std::string> out;
  // [^<]* matches only a <code> with no tag inside it, so an example that has markup inside it is
  // not collected.
  const std::regex code("<code>([^<]*)</code>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), code); it != std::sregex_iterator(); ++it)
    out.push_back(unescape((*it)[1]));
  return out;
}

// Wraps S in single quotes for the shell; each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's gives 'it'\''s'.
std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class HelpExamplesTest : public ::testing::Test {
 protected:
  // The sample is indexed once for the whole suite; the outcome is kept in s_indexed rather than
  // asserted here, so each test fails in its own SetUp with the indexing log.
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    ::setenv("XDG_RUNTIME_DIR", s_dir->str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", s_dir->str().c_str(), 1);
    // The hit markup of the reader's settings.
    ::setenv("KORU98_SETTINGS",
             s_dir->write("settings.ini", "[HIGHLIGHT]\nStart=<span class=\"hit\">\nEnd=</span>\nAnchor=<a name=\"HLN%d\"></a>\n")
                 .c_str(),
             1);
    const VeltRun r = run_velt("index --quiet --definition-file '" + (kSource / "samples/index/koru98.index").string() +
                                   "' --documents '" + (kSource / "samples/proceedings/papers").string() +
                                   "' --output '" + s_dir->str() + "/KORU98'",
                               s_dir->str() + "/index.txt");
    s_indexed = r.code == 0;
  }
  static void TearDownTestSuite() {
    ::unsetenv("KORU98_SETTINGS");
    delete s_dir;
  }

  void SetUp() override { ASSERT_TRUE(s_indexed) << koru::testing::read_file(s_dir->path() / "index.txt"); }

  static std::string config() { return "--config '" + s_dir->str() + "/KORU98/KORU98.cfg'"; }
  static std::string err() { return koru::testing::read_file(s_dir->path() / "stderr.txt"); }
  static VeltRun velt(const std::string& args) { return run_velt(args, s_dir->str() + "/stderr.txt"); }
  // The number of papers QUERY finds in the whole text; -1 on an error.
  static int count(const std::string& query) {
    const VeltRun r = velt("search " + config() + " " + shell_quoted(query));
    // atoi reads only the leading number of the output, which is the count of papers on its first
    // line.
    return r.code == 0 ? std::atoi(r.out.c_str()) : -1;
  }

  // Made in SetUpTestSuite and deleted in TearDownTestSuite; the XDG variables and the settings
  // file point into it for the whole suite.
  static TempDir* s_dir;
  static bool s_indexed;
};

TempDir* HelpExamplesTest::s_dir = nullptr;
bool HelpExamplesTest::s_indexed = false;

TEST_F(HelpExamplesTest, EveryExampleOfTheHelpPageFindsAPaper) {
  const std::vector<std::string> queries =
      examples(koru::testing::read_file(kSource / "samples/proceedings/help.htm"));
  // Fewer than ten matches means the regex no longer finds the page's <code> blocks, and then the
  // loop below would pass while checking nothing.
  ASSERT_GE(queries.size(), 10u) << "the page's examples were not found";
  bool quoted = false;
  for (const std::string& q : queries) {
    // The flag is set once any example begins with a double quote.
    quoted = quoted || q.front() == '"';
    EXPECT_GE(count(q), 1) << q << ": " << err();
  }
  EXPECT_TRUE(quoted) << "the page shows a quoted keyword";
}

TEST_F(HelpExamplesTest, QuotedKeywordIsFoundAndHighlightedAsAPhrase) {
  EXPECT_EQ(count("\"neural networks\""), 3) << "p008, p009 and p010 list it";
  EXPECT_EQ(count("\"Neural Networks\""), 3) << "without regard to case";
  // The same two words under the proximity operator find 5 papers, two more than the quoted
  // phrase, and the reversed phrase finds none, so quoting keeps the word order.
  EXPECT_EQ(count("neural /+1w networks"), 5) << "the phrase stands in two more";
  EXPECT_EQ(count("\"networks neural\""), 0);
  const std::string copy = s_dir->str() + "/copy.html";
  // Writes the opened paper to copy.html, with hits marked by the Start, End and Anchor strings of
  // the settings file written above.
  const VeltRun r = velt("open " + config() + " '000=\"neural networks\"' --position 0 --output '" + copy + "'");
  ASSERT_EQ(0, r.code) << err();
  const std::string html = koru::testing::read_file(copy);
  // The first <dd> is taken as the keyword list; the check wants the whole phrase inside one hit
  // span, followed directly by the HLN anchor.
  const std::size_t keywords = html.find("<dd>");
  ASSERT_NE(keywords, std::string::npos);
  const std::string list = html.substr(keywords, html.find("</dd>", keywords) - keywords);
  EXPECT_NE(list.find("neural networks</span><a name=\"HLN"), std::string::npos) << list;
}

}  // namespace
