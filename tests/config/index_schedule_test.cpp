/*
 * Checks how FileCFG reads its [Schedule] section into an IndexSchedule: the last and next run
 * times built from separate date keys, the daily time, and the run that a period after the last
 * run gives. Each test appends its schedule text to a minimal configuration and loads it. SetUp
 * sends the trace to a file, so complaints about incomplete values can be checked.
 */
#include "koru/config/index_schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "koru/config/file_cfg.h"
#include "koru/platform/trace.h"
#include "temp_dir.h"

namespace koru::config {
namespace {

// tm_isdst=-1 lets mktime decide whether daylight saving applies, so expected values are right at
// any time of year.
std::time_t local(int y, int mo, int d, int h = 0, int mi = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class IndexScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KORU98_TRACE", (dir.path() / "trace.log").c_str(), 1);
    platform::trace_reset();
  }
  void TearDown() override {
    ::unsetenv("KORU98_TRACE");
    platform::trace_reset();
  }

  // Each call rewrites and reloads the same file; the returned reference belongs to cfg.
  const IndexSchedule& load(const std::string& schedule) {
    path = dir.write("books.cfg", "[General Definitions]\nIndexName=B\nIndexFolder=/b\n[Schedule]\n" +
                                      schedule)
               .string();
    cfg.load(path);
    return cfg.schedule();
  }
  std::string trace() const { return testing::read_file(dir.path() / "trace.log"); }

  testing::TempDir dir;
  std::string path;
  FileCFG cfg;
};

TEST_F(IndexScheduleTest, TimesComeFromTheirDates) {
  const IndexSchedule& s = load(
      "Hour=2\nMinute=30\nAutomatic=1\n"
      "Last Index Year=2026\nLast Index Month=2\nLast Index Day=28\nLast Index Hour=9\n"
      "Next Index Year=2026\nNext Index Month=3\nNext Index Day=1\nNext Index Hour=4\n"
      "Next Index Minute=15\n");
  EXPECT_EQ(s.last_run(), local(2026, 2, 28));  // midnight of the day
  EXPECT_EQ(s.next_run(), local(2026, 3, 1, 4, 15));
  // Hour=2 and Minute=30 give 2*60+30 = 150 minutes.
  EXPECT_EQ(s.daily_interval(), std::chrono::minutes(150));
  EXPECT_EQ(s.automatic(), 1);
  EXPECT_EQ(s.scheduled_run(), 0);  // Unit 0: no period
  EXPECT_EQ(trace(), "");
}

TEST_F(IndexScheduleTest, PartialDatesReadAsNeverWithATraceLine) {
  const IndexSchedule& s = load(
      "Last Index Year=2026\nLast Index Day=5\n"
      "Next Index Month=7\n");
  // A date missing its month or its day reads as 0, and the trace lists all three parts, with 0
  // for the missing ones.
  EXPECT_EQ(s.last_run(), 0);
  EXPECT_EQ(s.next_run(), 0);
  const std::string log = trace();
  EXPECT_NE(log.find("\nFileCFG  " + path +
                     " - check what is not defined:\nm_nLastIndYear=2026  m_nLastIndMonth=0  "
                     "m_nLastIndDay=5\n\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nFileCFG " + path +
                     " - check what is not defined:\nm_nNextIndYear=0  m_nNextIndMonth=7  "
                     "m_nNextIndDay=0\n\n"),
            std::string::npos)
      << log;
}

TEST_F(IndexScheduleTest, ImpossibleDatesAndTimesReadAsNever) {
  const char* cases[] = {
      "Last Index Year=2026\nLast Index Month=13\nLast Index Day=1\n",
      "Last Index Year=2025\nLast Index Month=2\nLast Index Day=29\n",
      "Last Index Year=-4\nLast Index Month=1\nLast Index Day=1\n",
      "Last Index Year=2147483647\nLast Index Month=1\nLast Index Day=1\n",
  };
  // Month 13, 29 February 2025, a negative year and the largest int year all read as 0.
  for (const char* c : cases) EXPECT_EQ(load(c).last_run(), 0) << c;
  const IndexSchedule& s = load(
      "Next Index Year=2026\nNext Index Month=1\nNext Index Day=1\nNext Index Hour=24\n"
      "Hour=99\nMinute=-1\n");
  // Next Index Hour=24 makes the next run 0, and an out-of-range Hour or Minute makes the daily
  // interval 0.
  EXPECT_EQ(s.next_run(), 0);
  EXPECT_EQ(s.daily_interval(), std::chrono::minutes(0));
}

TEST_F(IndexScheduleTest, PeriodWithoutItsValuesIsTraced) {
  load("Unit=1\nNumber=0\n");
  EXPECT_NE(trace().find("FileCFG " + path + " - no NumberOfUnits"), std::string::npos);
  load("Unit=3\nNumber=2\n");
  EXPECT_NE(trace().find("FileCFG " + path + " - no DayOfWeek for unit=WEEK"), std::string::npos);
}

TEST_F(IndexScheduleTest, RunAfterTheLastFollowsThePeriod) {
  const std::string last =
      "Last Index Year=2026\nLast Index Month=1\nLast Index Day=30\n"
      "Last Index Hour=22\nLast Index Minute=10\nHour=4\nMinute=5\n";
  struct Case {
    std::string rules;
    std::time_t expected;
  } cases[] = {
      {"Unit=1\nNumber=5\n", local(2026, 1, 31, 3, 10)},
      {"Unit=2\nNumber=3\n", local(2026, 2, 2, 4, 5)},
      // 2026-01-30 is a Friday; a week on is Friday 02-06, and the next Monday (2) is 02-09.
      {"Unit=3\nNumber=1\nDay of Week=2\n", local(2026, 2, 9, 4, 5)},
      {"Unit=4\nNumber=1\nDay of Month=31\n", local(2026, 2, 28, 4, 5)},
      {"Unit=4\nNumber=13\n", local(2027, 2, 28, 4, 5)},
      {"Unit=9\nNumber=1\n", 0},
      {"Unit=2\nNumber=2000000000\n", 0},
  };
  // From 2026-01-30 22:10, unit 1 adds 5 hours, giving 03:10 on the 31st, and unit 2 adds 3 days
  // and uses the daily 04:05. Unit 4 with day 31 lands on 28 February, that month's last day.
  // Thirteen months from 30 January is February 2027, again cut to the 28th.
  for (const auto& c : cases) EXPECT_EQ(load(last + c.rules).scheduled_run(), c.expected) << c.rules;
}

}  // namespace
}  // namespace koru::config
