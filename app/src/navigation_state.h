// What the document pane's navigation commands read, and their enable
// rules: highlights are walked only in a shown document that has finished
// loading, documents only within the result list.
#pragma once

#include <QString>

namespace koru::app {

struct NavigationState {
  int currentHighlight = 0;  // 1-based anchor shown last
  int highlightCount = 0;
  int currentPosition = 0;   // 0-based position in the result list
  int resultCount = 0;
  bool pending = false;      // a document is loading
  bool shown = false;        // a search document (not a fixed page) is shown

  // The rule of the four navigation commands; false for any other id.
  bool IsEnabled(int id) const;

  // The status bar's lines: "Hit n of m" (hit 0 when there are none) and
  // "Document p of N" (p 1-based).
  QString HitText() const;
  QString DocumentText() const;
};

}  // namespace koru::app
