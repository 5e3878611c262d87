// The engine's words for a faulty query and its reports of a damaged
// textbase, as the program reads them.
#include "koru/search/engine_diagnostics.h"

#include <gtest/gtest.h>

#include "report.h"
#include "velt/velt.h"

namespace koru::search {
namespace {

// Each case checks the query from offset 0 and must give the listed code and meaning. Code 0 with
// an empty meaning marks a query with no fault, and it is the only case where ok() is expected to
// be true.
TEST(EngineDiagnostics, QuerySyntaxGivesCodePositionAndMeaning) {
  const struct {
    const char* query;
    std::uint16_t code;
    const char* meaning;
    int position;  // -1: not checked
  } cases[] = {
      {"neural and networks", 0, "", -1},
      {"(management", 2030, "unclosed \"(\"", 11},
      {"cat and or dog", 2023, "AND or OR after another operator", 8},
      {"management)", 2024, "\")\" without \"(\"", 10},
      {"or management", 2021, "OR without a term before it", -1},
  };
  for (const auto& c : cases) {
    const std::string query = c.query;
    const QuerySyntax syntax = check_query_syntax(query, 0);
    EXPECT_EQ(syntax.code, c.code) << c.query;
    EXPECT_EQ(syntax.ok(), c.code == 0) << c.query;
    EXPECT_EQ(syntax.meaning, c.meaning) << c.query;
    // A position of -1 skips the offset check, so the leading-OR case pins only its code and
    // meaning.
    if (c.position >= 0) {
      EXPECT_EQ(syntax.position, static_cast<std::size_t>(c.position)) << c.query;
    }
    // The query is compared after the call, so a checker that edits its input fails the case.
    EXPECT_EQ(query, c.query) << "the query was changed";
  }
}

// A report made before the watch exists must stay invisible. Of the two reports made while it
// watches, the damaged file with its path is returned, and the later textbase error does not
// replace it.
TEST(EngineDiagnostics, DamageWatchSeesOnlyReportsMadeWhileItWatched) {
  velt::report_damage_in(VELT_ERROR_SHORT, "/tb/INDEX/WORDS.QRN");
  const EngineDamageWatch watch;
  EXPECT_FALSE(watch.Damage().has_value()) << "a report from before counts";
  velt::report_damage_in(VELT_ERROR_RANGE, "/tb/INDEX/TABLES.QRN");
  velt::report_textbase_error(2110);
  std::optional<EngineDamage> damage = watch.Damage();
  ASSERT_TRUE(damage.has_value());
  EXPECT_EQ(damage->code, VELT_ERROR_RANGE) << "the first problem met is the one told";
  EXPECT_EQ(damage->file, "/tb/INDEX/TABLES.QRN");
  EXPECT_EQ(damage->meaning, VELT_error_message(VELT_ERROR_RANGE));
  EXPECT_FALSE(damage->meaning.empty());
  // A new watch (a new search) starts from a clean log.
  EXPECT_FALSE(EngineDamageWatch().Damage().has_value());
}

}  // namespace
}  // namespace koru::search
