// Reading the textbase definition file: [VELT] keys, field sections, rule
// flags, index sets, special roles and the fatal errors.
#include "definition.h"

#include <gtest/gtest.h>

#include <string>

#include "report.h"
#include "temp_dir.h"

namespace {

using koru::testing::TempDir;

// The [VELT] section with every required key; tests append field sections to it, and the
// missing-key test edits it by exact substring, so "RELEASE=3", "TEXTBASETITLE=Proceedings",
// "FULLTEXT=TRUE\n" and "BOOKS" must stay spelled as they are.
const char* kVelt =
    "[VELT]\n"
    "SIGN=VELTDB\n"
    "RELEASE=3\n"
    "TEXTBASENAME=BOOKS\n"
    "TEXTBASEVERSION=1\n"
    "TEXTBASETITLE=Proceedings\n"
    "LARGEMODEL=TRUE\n"
    "FULLTEXT=TRUE\n";

class DefinitionTest : public ::testing::Test {
 protected:
  // Resets the report counters first so that report_counts() reflects only this read; the result
  // is 1 when the definition was accepted and 0 when a required [VELT] key failed.
  int read(const std::string& text) {
    path_ = dir_.write("BOOKS.DEF", text).string();
    velt::report_reset();
    return velt::definition_read(path_);
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(DefinitionTest, ReadsHeaderFieldsAndRoles) {
  // Field 3 has no NAME, so its INTERNAL=PAGE is dropped and field 5 can take the page role; the
  // section for field 128 lies past the last field number and is ignored.
  ASSERT_EQ(1, read(std::string(kVelt) +
                    "[FIELD1]\nNAME=Title\nFIELDRULES=PROXIMITY, WILDCARD,,NUMFIELD\n"
                    "SRCHNAME=TI\nHTML=TITLE\n"
                    "[FIELD2]\nNAME=Body\nINDEX=0, 5, 200, x, 127, 99999999999999999999999, -5\n"
                    "[FIELD3]\nFIELDRULES=NOTEXT\nINTERNAL=PAGE\n"  // no NAME: undefined
                    "[FIELD5]\nNAME=Pages\nINTERNAL=PAGE\n"
                    "[FIELD4]\nNAME=Date\nINTERNAL=DATE\nHTML=LINK\n"
                    "[FIELD127]\nNAME=Last\nFIELDRULES=proximity\n"
                    "[FIELD128]\nNAME=Beyond\n"));
  EXPECT_EQ("BOOKS", velt::textbase_name());
  EXPECT_TRUE(velt::definition_complete());
  EXPECT_TRUE(velt::full_text());
  EXPECT_EQ(3, velt::definition_header().release);
  EXPECT_EQ(1, velt::definition_header().large_model);

  EXPECT_TRUE(velt::field_defined(1));
  // Empty items between commas are skipped, so this is PROXIMITY, WILDCARD and NUMFIELD together.
  EXPECT_EQ(0x2204, velt::field_rules(1));
  EXPECT_STREQ("TI", velt::field_search_name(1));
  EXPECT_EQ(nullptr, velt::field_index_set(1));

  const velt::IndexSet* set = velt::field_index_set(2);
  ASSERT_NE(nullptr, set);
  velt::IndexSet expected{};
  // Field number n sets bit n%8 of byte n/8: 5 gives byte 0 bit 5, 127 gives byte 15 bit 7; 0,
  // 200, "x", the overflowing number and -5 set nothing.
  expected[0] = 1 << 5;
  expected[15] = 0x80;
  EXPECT_EQ(expected, *set);
  EXPECT_EQ(nullptr, velt::field_search_name(2));

  EXPECT_FALSE(velt::field_defined(3));
  EXPECT_EQ(0, velt::field_rules(3));
  EXPECT_TRUE(velt::field_defined(4));
  EXPECT_TRUE(velt::field_defined(127));
  EXPECT_EQ(0, velt::field_rules(127));  // rule names are case-sensitive
  EXPECT_FALSE(velt::field_defined(128));
  EXPECT_FALSE(velt::field_defined(-1));
  // 127 rather than 128, because the [FIELD128] section defined no field.
  EXPECT_EQ(127, velt::highest_defined_field());

  EXPECT_EQ(1, velt::special_field(velt::kRoleTitle));
  EXPECT_EQ(5, velt::special_field(velt::kRolePage));
  // Field 4 also names HTML=LINK, yet the link role stays unassigned.
  EXPECT_EQ(4, velt::special_field(velt::kRoleDate));  // INTERNAL wins over HTML
  EXPECT_EQ(velt::kNoField, velt::special_field(velt::kRoleLink));
  EXPECT_EQ(velt::kNoField, velt::special_field(velt::kRoleCount));
}

TEST_F(DefinitionTest, TruthValuesAndIntegersFollowTheProfileRules) {
  // Section and key names match in any case, but truth values do not: only "TRUE" counts, so "yes"
  // and "true" both read as false.
  ASSERT_EQ(1, read("[velt]\nsign=VELTDBX\nrelease=abc\ntextbasename=BOOKS\ntextbaseversion=70000\n"
                    "textbasetitle=A title longer than seventeen\nlargemodel=yes\nfulltext=true\n"));
  const velt::DefinitionHeader& h = velt::definition_header();
  EXPECT_FALSE(velt::full_text());  // "true" is not "TRUE"
  EXPECT_EQ(0, h.large_model);
  EXPECT_EQ(0, h.release);                 // not a number: present, read as 0
  EXPECT_EQ(32767, h.textbase_version);    // beyond 16 bits: saturated
  // The sign keeps six characters, so "VELTDBX" is cut to "VELTDB".
  EXPECT_EQ(std::string("VELTDB"), std::string(h.sign.data(), h.sign.size()));
  // The title keeps 17 characters.
  EXPECT_EQ(std::string("A title longer th"), std::string(h.title.data(), h.title.size()));
}

TEST_F(DefinitionTest, MissingRequiredKeyReadsNoFieldsAndKeepsTheName) {
  ASSERT_EQ(1, read(std::string(kVelt) + "[FIELD1]\nNAME=Title\n"));
  ASSERT_EQ("BOOKS", velt::textbase_name());

  // The text being replaced must occur in TEXT; otherwise find returns npos and replace throws
  // std::out_of_range.
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::pair<const char*, std::string> cases[] = {
      {"RELEASE=-1", edit(kVelt, "RELEASE=3", "RELEASE=-1")},
      {"empty RELEASE", edit(kVelt, "RELEASE=3", "RELEASE=")},
      {"empty TEXTBASETITLE", edit(kVelt, "TEXTBASETITLE=Proceedings", "TEXTBASETITLE=")},
      {"no FULLTEXT", edit(kVelt, "FULLTEXT=TRUE\n", "")},
  };
  for (const auto& [what, velt_section] : cases) {
    SCOPED_TRACE(what);
    // Renaming the textbase shows that a rejected read leaves the name from the last accepted read
    // in place.
    std::string text = edit(velt_section, "BOOKS", "OTHER");
    EXPECT_EQ(0, read(text + "[FIELD1]\nNAME=Title\nINTERNAL=PAGE\n"));
    EXPECT_EQ("BOOKS", velt::textbase_name());
    EXPECT_FALSE(velt::definition_complete());
    EXPECT_FALSE(velt::field_defined(1));
    EXPECT_EQ(velt::kNoField, velt::special_field(velt::kRolePage));
    // Each rejected read reports exactly one fatal error.
    EXPECT_EQ(1, velt::report_counts().fatals);
  }
}

TEST_F(DefinitionTest, OverlongValuesStayInsideTheirFields) {
  // A 199-character cut: the rule starting at character 197 is cut to "WI".
  std::string rules(196, ' ');
  // "X" is not a rule name, and "WI" is not one either, so field 1 ends with no rules.
  rules[0] = 'X';
  rules += ",WILDCARD";
  ASSERT_EQ(1, read("[VELT]\nSIGN=S\nRELEASE=1\nTEXTBASENAME=LONGNAMEXYZ\nTEXTBASEVERSION=1\n"
                    "TEXTBASETITLE=T\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
                    "[FIELD1]\nNAME=A\nFIELDRULES=" + rules + "\n"
                    "SRCHNAME=" + std::string(40, 'S') + "\n"
                    "[FIELD2]\nNAME=B\nFIELDRULES=LITERAL" + std::string(150, ' ') + "PREFIX\n"));
  EXPECT_EQ("LONGNAME", velt::textbase_name());  // at most 8 characters
  // The stored name is terminated right after its eight characters.
  EXPECT_EQ('\0', velt::definition_header().textbase_name[8]);
  EXPECT_EQ(0, velt::field_rules(1));
  // The search name keeps 32 of its 40 characters.
  EXPECT_EQ(std::string(32, 'S'), velt::field_search_name(1));
  EXPECT_EQ(velt::kRuleLiteral | velt::kRulePrefix, velt::field_rules(2));
}

TEST(FieldRules, ParsesKnownNamesOnly) {
  struct Case {
    const char* text;
    std::uint16_t rules;
  };
  // Commas and spaces separate names; a semicolon does not, so "WILDCARD;LITERAL" is one unknown
  // name. Names outside the rule set, including mixed-case ones, add nothing, and a repeated name
  // sets its bit once.
  const Case cases[] = {
      {"", 0},
      {"NOTEXT,NOINDEX", 0xC000},
      {"PREFIX PREFIXHEADER", 0x0C00},
      {"SPECIAL,,  ,NO_UNHYPHEN", 0x0180},
      {"INENTRY,INTAG,INHEADING,NO_UNPUNCTUATE", 0x0078},
      {"ATTRIBUTE,TAG,DATE,AddToGeneral", 0},
      {"WILDCARD;LITERAL", 0},
      {"WILDCARD,WILDCARD", 0x0004},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rules, velt::parse_field_rules(c.text)) << c.text;
  EXPECT_EQ("PROXIMITY,NUMFIELD,WILDCARD", velt::rule_names(0x2204));
  // Bits that have no rule name produce no text.
  EXPECT_EQ("", velt::rule_names(0x0003));  // unnamed bits
}

using DefinitionDeathTest = DefinitionTest;

TEST_F(DefinitionDeathTest, UnknownRolesAndDoubleRolesEndTheProcess) {
  // The threadsafe style re-runs the test binary for each death test instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string fields;
    const char* message;
  };
  // The messages are regular expressions, so the brackets are escaped. Role names are
  // case-sensitive ("page"), and an empty INTERNAL= assigns no role, so the later HTML=TITLE
  // clashes with field 1.
  const Case cases[] = {
      {"[FIELD2]\nNAME=X\nINTERNAL=page\n", "Error in section \\[FIELD2\\]: unknown internal field page"},
      {"[FIELD3]\nNAME=X\nHTML=BODY\n", "Error in section \\[FIELD3\\]: unknown HTML field BODY"},
      {"[FIELD4]\nNAME=D\nINTERNAL=DATE\n[FIELD9]\nNAME=E\nINTERNAL=DATE\n",
       "Error in section \\[FIELD9\\]: field 4 already defined as DATE"},
      {"[FIELD1]\nNAME=T\nHTML=TITLE\n[FIELD2]\nNAME=U\nINTERNAL=\nHTML=TITLE\n",
       "Error in section \\[FIELD2\\]: field 1 already defined as TITLE"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(kVelt) + c.fields;
    // Each bad definition ends the process with exit code 1 and the given message on stderr.
    EXPECT_EXIT(read(text), ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
