// The document pane's navigation rules in each pane state.
#include <gtest/gtest.h>

#include "command_ids.h"
#include "navigation_state.h"

namespace koru::app {
namespace {

TEST(NavigationState, RulesInEveryPaneState) {
  // highlight, count, position, results, pending, shown -> next/previous highlight, next/previous document
  const struct {
    const char* state;
    NavigationState s;
    bool nextHighlight, previousHighlight, nextDocument, previousDocument;
  } cases[] = {
      {"empty pane", {0, 0, 0, 0, false, false}, false, false, false, false},
      {"fixed page after a list", {1, 3, 1, 3, false, false}, false, false, false, false},
      {"loading", {1, 3, 1, 3, true, true}, false, false, false, false},
      {"first of 3 anchors, middle line", {1, 3, 1, 3, false, true}, true, false, true, true},
      {"second anchor", {2, 3, 1, 3, false, true}, true, true, true, true},
      {"last anchor", {3, 3, 1, 3, false, true}, false, true, true, true},
      {"no highlights", {1, 0, 1, 3, false, true}, false, false, true, true},
      {"first line", {1, 1, 0, 3, false, true}, false, false, true, false},
      {"last line", {1, 1, 2, 3, false, true}, false, false, false, true},
      {"only line", {1, 1, 0, 1, false, true}, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.s.IsEnabled(ID_NEXT_HIGHLIGHT), c.nextHighlight) << c.state;
    EXPECT_EQ(c.s.IsEnabled(ID_PREVIOUS_HIGHLIGHT), c.previousHighlight) << c.state;
    EXPECT_EQ(c.s.IsEnabled(ID_NEXT_DOCUMENT), c.nextDocument) << c.state;
    EXPECT_EQ(c.s.IsEnabled(ID_PREVIOUS_DOCUMENT), c.previousDocument) << c.state;
    EXPECT_FALSE(c.s.IsEnabled(ID_SEARCH_SCREEN)) << c.state;
  }
}

}  // namespace
}  // namespace koru::app
