// The engine's words for a faulty query and its reports of a damaged
// textbase, as the program reads them.
#include "koru/search/engine_diagnostics.h"

#include <gtest/gtest.h>

#include "report.h"

namespace koru::search {
namespace {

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
    if (c.position >= 0) {
      EXPECT_EQ(syntax.position, static_cast<std::size_t>(c.position)) << c.query;
    }
    EXPECT_EQ(query, c.query) << "the query was changed";
  }
}

TEST(EngineDiagnostics, DamageWatchSeesOnlyReportsMadeWhileItWatched) {
  velt::report_textbase_error(2110);
  const EngineDamageWatch watch;
  EXPECT_FALSE(watch.Damage().has_value()) << "a report from before counts";
  velt::report_file_error("preload");
  std::optional<EngineDamage> damage = watch.Damage();
  ASSERT_TRUE(damage.has_value());
  EXPECT_EQ(damage->code, 0);
  EXPECT_EQ(damage->file, "preload");
  velt::report_textbase_error(2110);
  damage = watch.Damage();
  ASSERT_TRUE(damage.has_value());
  EXPECT_EQ(damage->code, 2110);
  // A reset of the counts (as the command-line tool does) is no damage.
  velt::report_reset();
  EXPECT_FALSE(EngineDamageWatch().Damage().has_value());
}

}  // namespace
}  // namespace koru::search
