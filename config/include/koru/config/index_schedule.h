// The indexing schedule of an index configuration ([Schedule]). Only the
// indexing service acts on it; the reader reads it, works out the times and
// reports what is inconsistent to the debug trace.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace koru::config {

class ProfileFile;

class IndexSchedule {
 public:
  enum Unit : std::int32_t { kNone = 0, kHours = 1, kDays = 2, kWeeks = 3, kMonths = 4 };

  // Reads [Schedule] and works out the times; CONFIG_PATH names the file in
  // the trace lines.
  void load(const ProfileFile& profile, const std::string& config_path);
  void clear() { *this = IndexSchedule(); }

  std::int32_t unit() const { return m_nUnit; }
  std::int32_t number() const { return m_nNumber; }
  std::int32_t minute() const { return m_nMinute; }
  std::int32_t hour() const { return m_nHour; }
  std::int32_t day_of_week() const { return m_nDayOfWeek; }  // 1 Sunday ... 7 Saturday
  std::int32_t day_of_month() const { return m_nDayOfMonth; }
  std::int32_t automatic() const { return m_nAutomatic; }
  std::int32_t replace_later() const { return m_nReplaceLater; }

  // Local times; 0 when not defined or not a valid date.
  std::time_t last_run() const { return m_timeLastInd; }
  std::time_t next_run() const { return m_timeNextInd; }
  // Time of day of a daily run.
  std::chrono::minutes daily_interval() const { return m_spanDaily; }
  // The run after the last one by the period rules; 0 when it cannot be
  // worked out. Informational only.
  std::time_t scheduled_run() const { return m_timeScheduled; }

 private:
  void compute(const std::string& config_path);
  std::time_t period_after_last() const;

  std::int32_t m_nUnit = 0;
  std::int32_t m_nNumber = 0;
  std::int32_t m_nMinute = 0;
  std::int32_t m_nHour = 0;
  std::int32_t m_nDayOfWeek = 0;
  std::int32_t m_nDayOfMonth = 0;
  std::int32_t m_nLastIndMinute = 0;
  std::int32_t m_nLastIndHour = 0;
  std::int32_t m_nLastIndDay = 0;
  std::int32_t m_nLastIndMonth = 0;
  std::int32_t m_nLastIndYear = 0;
  std::int32_t m_nNextIndMinute = 0;
  std::int32_t m_nNextIndHour = 0;
  std::int32_t m_nNextIndDay = 0;
  std::int32_t m_nNextIndMonth = 0;
  std::int32_t m_nNextIndYear = 0;
  std::int32_t m_nAutomatic = 0;
  std::int32_t m_nReplaceLater = 0;
  std::time_t m_timeLastInd = 0;
  std::time_t m_timeNextInd = 0;
  std::chrono::minutes m_spanDaily{0};
  std::time_t m_timeScheduled = 0;
};

}  // namespace koru::config
