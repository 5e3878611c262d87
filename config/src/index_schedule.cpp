/*
 * Turns the "Schedule" section of a profile into three local times: the last index run, the next
 * index run and the run the schedule calls for after the last one. load reads every field and then
 * calls compute, which derives all the time members from those fields. period_after_last steps the
 * broken-down last-run time forward by Number units and lets mktime normalise any overflowing
 * field. Zero stands for "never" or "no schedule" in every derived time, and compute reports bad
 * values through trace rather than failing.
 */
#include "koru/config/index_schedule.h"

#include <algorithm>

#include "koru/config/profile_file.h"
#include "koru/platform/trace.h"

namespace koru::config {
namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12, because it indexes the table directly.
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Values a calendar can hold; anything else would make mktime roll the date
// over into a different, plausible-looking one.
bool valid_date(int year, int month, int day) {
  // The month checks come before day <= days_in_month, so the && short-circuit keeps the table
  // index in range.
  return year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool valid_time(int hour, int minute) { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }

std::time_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // -1 lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // A failed mktime gives 0, the same value as "never".
  return t == static_cast<std::time_t>(-1) ? 0 : t;
}

// Date and time from five values: all of year, month and day 0 is "never";
// some of them 0, or values no calendar has, are reported and read as never.
std::time_t run_time(const char* what, const std::string& path, int year, int month, int day,
                     int hour, int minute) {
  // All three date parts 0 is an unset time and is not reported.
  if (year == 0 && month == 0 && day == 0) return 0;
  if (year == 0 || month == 0 || day == 0) {
    // The first letter of WHAT picks which set of field names the message lists.
    if (*what == 'L')
      platform::trace(
          "\nFileCFG  %s - check what is not defined:\nm_nLastIndYear=%d  m_nLastIndMonth=%d  "
          "m_nLastIndDay=%d\n\n",
          path.c_str(), year, month, day);
    else
      platform::trace(
          "\nFileCFG %s - check what is not defined:\nm_nNextIndYear=%d  m_nNextIndMonth=%d  "
          "m_nNextIndDay=%d\n\n",
          path.c_str(), year, month, day);
    return 0;
  }
  // For example, 2023-02-29 is rejected here rather than becoming 1 March through mktime.
  if (!valid_date(year, month, day) || !valid_time(hour, minute)) {
    platform::trace("FileCFG %s - %s index time %d-%d-%d %d:%d is not a valid time", path.c_str(),
                    what, year, month, day, hour, minute);
    return 0;
  }
  return local_time(year, month, day, hour, minute);
}

}  // namespace

// Keys missing from the section read as 0. compute must run last, since every derived time depends
// on the fields read above.
void IndexSchedule::load(const ProfileFile& profile, const std::string& config_path) {
  const std::string s = "Schedule";
  m_nUnit = profile.read_int_in(s, "Unit");
  m_nNumber = profile.read_int_in(s, "Number");
  m_nMinute = profile.read_int_in(s, "Minute");
  m_nHour = profile.read_int_in(s, "Hour");
  m_nDayOfWeek = profile.read_int_in(s, "Day of Week");
  m_nDayOfMonth = profile.read_int_in(s, "Day of Month");
  m_nLastIndMinute = profile.read_int_in(s, "Last Index Minute");
  m_nLastIndHour = profile.read_int_in(s, "Last Index Hour");
  m_nLastIndDay = profile.read_int_in(s, "Last Index Day");
  m_nLastIndMonth = profile.read_int_in(s, "Last Index Month");
  m_nLastIndYear = profile.read_int_in(s, "Last Index Year");
  m_nNextIndMinute = profile.read_int_in(s, "Next Index Minute");
  m_nNextIndHour = profile.read_int_in(s, "Next Index Hour");
  m_nNextIndDay = profile.read_int_in(s, "Next Index Day");
  m_nNextIndMonth = profile.read_int_in(s, "Next Index Month");
  m_nNextIndYear = profile.read_int_in(s, "Next Index Year");
  m_nAutomatic = profile.read_int_in(s, "Automatic");
  m_nReplaceLater = profile.read_int_in(s, "ReplaceLater");
  compute(config_path);
}

void IndexSchedule::compute(const std::string& path) {
  // The daily time of day as a duration, e.g. Hour 6 and Minute 30 give 6h30m; an invalid time
  // gives zero.
  m_spanDaily = valid_time(m_nHour, m_nMinute) ? std::chrono::hours(m_nHour) + std::chrono::minutes(m_nMinute)
                                               : std::chrono::minutes(0);
  // The last run counts from midnight of its day.
  m_timeLastInd = run_time("Last", path, m_nLastIndYear, m_nLastIndMonth, m_nLastIndDay, 0, 0);
  // Unlike the last run, the next run keeps its own hour and minute.
  m_timeNextInd = run_time("Next", path, m_nNextIndYear, m_nNextIndMonth, m_nNextIndDay,
                           m_nNextIndHour, m_nNextIndMinute);
  // Reset first so that every early return below leaves "no schedule".
  m_timeScheduled = 0;
  if (m_nUnit == kNone) return;
  if (m_nNumber <= 0) {
    platform::trace("FileCFG %s - no NumberOfUnits", path.c_str());
    return;
  }
  if (m_nUnit == kWeeks && m_nDayOfWeek == 0) {
    platform::trace("FileCFG %s - no DayOfWeek for unit=WEEK", path.c_str());
    return;
  }
  // Day of Week may be 0 to 7 and Day of Month 0 to 31; a Day of Month of 0 means "the last run's
  // day" in period_after_last.
  if (m_nUnit < kHours || m_nUnit > kMonths || !valid_time(m_nHour, m_nMinute) ||
      m_nDayOfWeek < 0 || m_nDayOfWeek > 7 || m_nDayOfMonth < 0 || m_nDayOfMonth > 31) {
    platform::trace("FileCFG %s - schedule values out of range: Unit=%d Hour=%d Minute=%d "
                    "Day of Week=%d Day of Month=%d",
                    path.c_str(), m_nUnit, m_nHour, m_nMinute, m_nDayOfWeek, m_nDayOfMonth);
    return;
  }
  // Needs m_timeLastInd set above: without a last run there is nothing to count from.
  m_timeScheduled = period_after_last();
}

std::time_t IndexSchedule::period_after_last() const {
  if (m_timeLastInd == 0) return 0;
  // A period longer than the calendar can count is no schedule at all.
  const std::int64_t n = m_nNumber;
  // The cap keeps 7 * n and the tm field sums well inside int.
  if (n > 100000) return 0;
  std::tm tm{};
  // The broken-down fields of the last run, whose time compute set to midnight of its day.
  localtime_r(&m_timeLastInd, &tm);
  tm.tm_isdst = -1;
  switch (m_nUnit) {
    case kHours:
      // Hours restart from the stored last-run hour and minute, or from midnight when those are
      // invalid. mktime then carries any overflow: 22:00 plus 5 hours is tm_hour 27, which becomes
      // 03:00 the next day.
      tm.tm_hour = valid_time(m_nLastIndHour, m_nLastIndMinute) ? m_nLastIndHour : 0;
      tm.tm_min = valid_time(m_nLastIndHour, m_nLastIndMinute) ? m_nLastIndMinute : 0;
      tm.tm_hour += static_cast<int>(n);
      break;
    case kDays:
      tm.tm_mday += static_cast<int>(n);
      tm.tm_hour = m_nHour;
      tm.tm_min = m_nMinute;
      break;
    case kWeeks: {
      tm.tm_mday += static_cast<int>(7 * n);
      std::tm probe = tm;
      // Normalises the date 7n days on, so that tm_wday holds that date's real weekday before the
      // weekday is adjusted.
      if (std::mktime(&probe) == static_cast<std::time_t>(-1)) return 0;
      tm = probe;
      tm.tm_isdst = -1;
      // Day of Week v matches tm_wday v - 1, and the step only moves forward, by 0 to 6 days. For
      // example, landing on a Wednesday (tm_wday 3) with Day of Week 2 gives (2 - 1 - 3 + 7) % 7 =
      // 5 days, which is the Monday after.
      tm.tm_mday += (m_nDayOfWeek - 1 - tm.tm_wday + 7) % 7;
      tm.tm_hour = m_nHour;
      tm.tm_min = m_nMinute;
      break;
    }
    case kMonths: {
      // For example, a last run in November (tm_mon 10) with n = 3 gives month 13. That is one
      // year on with tm_mon 1, February.
      std::int64_t month = tm.tm_mon + n;
      int year = tm.tm_year + 1900 + static_cast<int>(month / 12);
      tm.tm_year = year - 1900;
      tm.tm_mon = static_cast<int>(month % 12);
      int day = m_nDayOfMonth != 0 ? m_nDayOfMonth : tm.tm_mday;
      // The day is clamped to the target month's length, so day 31 in February 2024 becomes 29.
      tm.tm_mday = std::min(day, days_in_month(year, tm.tm_mon + 1));
      tm.tm_hour = m_nHour;
      tm.tm_min = m_nMinute;
      break;
    }
    default:
      return 0;
  }
  std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : t;
}

}  // namespace koru::config
