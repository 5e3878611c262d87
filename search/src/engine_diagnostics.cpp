#include "koru/search/engine_diagnostics.h"

#include "query_parser.h"
#include "report.h"

namespace koru::search {

QuerySyntax check_query_syntax(const std::string& query, std::uint8_t field) {
  // The engine cleans the query in place before it checks it: a copy.
  std::string copy = query;
  const velt::QueryCheck check = velt::query_check(copy, field);
  QuerySyntax out;
  out.code = check.code;
  out.position = check.position;
  if (!check.ok()) {
    const char* meaning = velt::query_error_message(check.code);
    out.meaning = meaning != nullptr ? meaning : "malformed query";
  }
  return out;
}

EngineDamageWatch::EngineDamageWatch()
    : m_nTextbaseErrors(velt::report_counts().textbase_errors),
      m_nFileErrors(velt::report_counts().file_errors) {}

std::optional<EngineDamage> EngineDamageWatch::Damage() const {
  const velt::ReportCounts& now = velt::report_counts();
  const bool textbase = now.textbase_errors > m_nTextbaseErrors;
  const bool file = now.file_errors > m_nFileErrors;
  if (!textbase && !file) return std::nullopt;
  EngineDamage damage;
  if (textbase) damage.code = now.last_textbase_error;
  if (file) damage.file = now.last_file_error;
  return damage;
}

}  // namespace koru::search
