// The current hit in the document pane: drawn in a colour of its own and
// scrolled into view with some of the text above it. Both are done by
// scripts run in the page, so moving from hit to hit never reloads it.
#pragma once

#include <QString>

namespace koru::app {

// Where the current hit is placed: this share of the pane's height above it.
inline constexpr double kHitContextShare = 0.25;

// The attribute that marks the current hit's element in the page.
inline constexpr const char* kCurrentHitAttribute = "data-koru-current";

// Runs when a page has been read: the style of the current hit, and a
// scroll margin on the hit anchors so that a move to one keeps context.
QString HitStyleScript();

// Marks the run of hit N (the element the anchor HLN<N> follows) as the
// current hit, unmarks the one before, and scrolls it to the context line
// when it is not already comfortably in view. Its value is an object:
// found (the anchor exists), marked (an element was marked), top (of the
// hit, in pixels from the top of the view) and height (of the view).
QString MarkCurrentHitScript(int n);

}  // namespace koru::app
