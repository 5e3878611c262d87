// The document pane's navigation rules in each pane state, the status
// bar's lines, and the zoom steps.
#include <gtest/gtest.h>

#include <cmath>

#include "command_ids.h"
#include "navigation_state.h"
#include "zoom_steps.h"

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

TEST(NavigationState, StatusLines) {
  const struct {
    NavigationState s;
    const char* hit;
    const char* document;
  } cases[] = {
      {{1, 3, 0, 12, false, true}, "Hit 1 of 3", "Document 1 of 12"},
      {{3, 3, 11, 12, false, true}, "Hit 3 of 3", "Document 12 of 12"},
      // A paper without hits, or one that could not be opened, stands at hit 0.
      {{1, 0, 4, 12, false, true}, "Hit 0 of 0", "Document 5 of 12"},
      {{0, 0, 4, 12, false, true}, "Hit 0 of 0", "Document 5 of 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.s.HitText().toStdString(), c.hit);
    EXPECT_EQ(c.s.DocumentText().toStdString(), c.document);
  }
}

TEST(ZoomSteps, LadderUpDownResetAndEnds) {
  const struct {
    double from;
    int direction;
    double to;
  } cases[] = {
      {1.0, 1, 1.1},   {1.0, -1, 0.9},  {1.1, -1, 1.0}, {1.7, 0, 1.0},
      {1.2, 1, 1.25},  {1.2, -1, 1.1},  // between steps: the next step that way
      {3.0, 1, 3.0},   {0.5, -1, 0.5},  // the ends hold
      {1.1000004, 1, 1.25},             // a factor read back from a file is its step
      {40.0, -1, 2.5}, {0.01, 1, 0.67},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NextZoom(c.from, c.direction), c.to) << c.from << " " << c.direction;
  // Up and down again comes back to the same factor.
  double z = 1.0;
  for (int i = 0; i < 4; ++i) z = NextZoom(z, 1);
  for (int i = 0; i < 4; ++i) z = NextZoom(z, -1);
  EXPECT_DOUBLE_EQ(z, 1.0);
  EXPECT_DOUBLE_EQ(ClampZoom(std::nan("")), 1.0);
  EXPECT_DOUBLE_EQ(ClampZoom(9.0), 3.0);
}

}  // namespace
}  // namespace koru::app
