// What the engine can tell the program about a search besides its result:
// the syntax error of a query, with the engine's own words for it, and the
// damage it met in textbase files while searching. The command-line tool and
// the desktop reader show the same texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace koru::search {

struct QuerySyntax {
  std::uint16_t code = 0;     // the engine's query error, 0 when well formed
  std::size_t position = 0;   // byte where the faulty token begins
  std::string meaning;        // the error in words ("unclosed \"(\"")
  bool ok() const { return code == 0; }
};

// Checks QUERY (textbase code page) as a search in FIELD would, without
// searching. Needs the open textbase: field rules decide some errors.
QuerySyntax check_query_syntax(const std::string& query, std::uint8_t field);

struct EngineDamage {
  int code = 0;         // the engine's error number (a damage code or its own)
  std::string file;     // the file it was met in, when the engine named one
  std::string meaning;  // the code in words
};

// Starts the engine's error log afresh; Damage() gives the first problem
// (damaged, missing or unreadable textbase file) met since then.
class EngineDamageWatch {
 public:
  EngineDamageWatch();
  std::optional<EngineDamage> Damage() const;
};

}  // namespace koru::search
