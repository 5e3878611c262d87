/*
 * Computes the document pane's navigation rules and status lines from one plain snapshot of
 * highlight and result positions.
 */
#include "navigation_state.h"

#include "command_ids.h"

namespace koru::app {

bool NavigationState::IsEnabled(int id) const {
  if (pending || !shown) return false;
  switch (id) {
    case ID_NEXT_HIGHLIGHT:
      return currentHighlight < highlightCount;
    case ID_PREVIOUS_HIGHLIGHT:
      // At highlight 1 of 3 Previous is off, at 2 of 3 on.
      return currentHighlight >= 2 && highlightCount >= 1;
    case ID_NEXT_DOCUMENT:
      // With 5 results Next stops at position 4; with none the bound is -1 and Next stays off.
      return currentPosition < resultCount - 1;
    case ID_PREVIOUS_DOCUMENT:
      return currentPosition >= 1;
    default:
      return false;
  }
}

QString NavigationState::HitText() const {
  // A negative highlight count also shows as "Hit 0 of 0".
  const int shown = highlightCount > 0 ? currentHighlight : 0;
  return QStringLiteral("Hit %1 of %2").arg(shown).arg(highlightCount > 0 ? highlightCount : 0);
}

QString NavigationState::DocumentText() const {
  return QStringLiteral("Document %1 of %2").arg(currentPosition + 1).arg(resultCount);
}

}  // namespace koru::app
