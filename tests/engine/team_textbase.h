// A small indexer-written textbase for tests that drive the engine through
// its C interface: eight texts in which "team" and "leader" lie at known
// distances, so that the proximity search team* /5w leader* finds exactly
// texts 1 to 5.
#pragma once

#include <string>

#include "definition.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"

namespace koru::testing {

inline constexpr const char* kTeamQuery = "team* /5w leader*";
inline constexpr int kTeamHits = 5;

// Writes the textbase into FOLDER; the path of its definition file, or ""
// (with ERROR set) when the indexer failed.
inline std::string write_team_textbase(const std::string& folder, std::string* error) {
  using koru::indexer::Corpus;
  using koru::indexer::TextBuilder;
  constexpr int kTitle = 1, kBody = 2;
  Corpus c;
  c.name = "TEAMS";
  c.fields.define(kTitle, {true, velt::kRuleProximity | velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kBody, {true, velt::kRuleProximity | velt::kRuleWildcard, "Body", "body", {}});
  const char* bodies[] = {
      "the team leader spoke",                                      // 1: 1 word apart
      "teams need a good leader",                                   // 2: 3 words between
      "a leader of the team",                                       // 3: before
      "teamwork makes leaders",                                     // 4
      "our team has one leadership style",                          // 5
      "team one two three four five six seven leader",              // 6: 8 apart
      "leader alone",                                               // 7
      "team alone",                                                 // 8
  };
  int n = 0;
  for (const char* body : bodies) {
    TextBuilder b(c.fields);
    b.add_text(kTitle, "paper " + std::to_string(++n));
    b.add_text(kBody, body);
    c.texts.push_back(b.finish());
  }
  auto writers = koru::indexer::complete_textbase_writers();
  const auto r = koru::indexer::write_textbase(c, folder, writers);
  if (!r.ok) {
    if (error != nullptr) *error = r.error;
    return {};
  }
  return folder + "/" + koru::indexer::definition_file_name(c);
}

}  // namespace koru::testing
