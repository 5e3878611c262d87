/*
 * Two engine diagnostics. check_query_syntax runs the engine's query check on a copy of the query
 * and returns the code, the position and, for a failed check, a meaning. EngineDamageWatch clears
 * the engine's error record when it is built; Damage later reports the engine's error 0 with its
 * file and meaning, or nothing while no error is counted.
 */
#include "koru/search/engine_diagnostics.h"

#include "query_parser.h"
#include "report.h"
#include "velt/velt.h"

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
    // A failed check with no message text from the engine still gets a meaning.
    out.meaning = meaning != nullptr ? meaning : "malformed query";
  }
  return out;
}

EngineDamageWatch::EngineDamageWatch() { VELT_clear_errors(); }

std::optional<EngineDamage> EngineDamageWatch::Damage() const {
  if (VELT_error_count() == 0) return std::nullopt;
  char file[4096];
  EngineDamage damage;
  damage.code = VELT_get_error(0, file, sizeof file);
  damage.file = file;
  const char* meaning = VELT_error_message(damage.code);
  if (meaning != nullptr) damage.meaning = meaning;
  return damage;
}

}  // namespace koru::search
