// The zoom factors of the document pane: a fixed ladder, as browsers have,
// so that zooming in and out again comes back to the same size.
#pragma once

namespace koru::app {

inline constexpr double kZoomLadder[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The step after CURRENT: one up (DIRECTION > 0), one down (< 0) or back to
// 1 (0). A factor between steps moves to the next step in that direction;
// the ends of the ladder hold.
double NextZoom(double current, int direction);

// A stored factor made safe to use: within the ladder's ends, 1 when not a number.
double ClampZoom(double factor);

}  // namespace koru::app
