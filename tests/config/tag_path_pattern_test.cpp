/*
 * Checks tag_path_matches against paths of slash-separated tag names. Text outside a * must match
 * exactly and with case, while * matches any text, including none.
 */
#include "koru/config/tag_path_pattern.h"

#include <gtest/gtest.h>

namespace koru::config {
namespace {

TEST(TagPathPattern, Cases) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"HTML/HEAD/TITLE", "HTML/HEAD/TITLE", true},
      {"HTML/HEAD/TITLE", "HTML/HEAD/TITLE/B", false},
      {"HTML/HEAD/TITLE", "html/head/title", false},  // case counts
      {"*TITLE", "HTML/HEAD/TITLE", true},
      {"*TITLE", "TITLE", true},
      {"*TITLE", "HTML/TITLE/B", false},
      {"*TITLE", "TITLE/TITLE", false},  // the first occurrence is taken
      {"HEAD*", "HEAD", true},
      {"HEAD*", "HEAD/META", true},
      {"HEAD*", "HTML/HEAD", false},
      {"*A", "ABA", false},
      {"*A", "BA", true},
      {"HTML*P", "HTML/BODY/P", true},
      {"HTML*P", "HTML/P/BODY/P", false},
      {"HTML*BODY*", "HTML/X/BODY/Y", true},
      {"HTML*BODY*", "HTML/X/BOD", false},
      {"*", "", true},
      {"*", "ANY/THING", true},
      {"**", "X", true},
      {"", "", true},
      {"", "X", false},
      {"A*B*C", "AXBYC", true},
      {"A*B*C", "ABC", true},
      {"A*B*C", "ACB", false},
  };
  // After a *, the matcher takes the first place where the next literal part occurs and tries no
  // later one: *A fails on ABA because the first A leaves BA unmatched.
  for (const auto& c : cases)
    EXPECT_EQ(tag_path_matches(c.pattern, c.path), c.match) << c.pattern << " vs " << c.path;
}

}  // namespace
}  // namespace koru::config
