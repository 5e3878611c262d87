/*
 * Steps along the zoom ladder and keeps stored factors within its ends.
 */
#include "zoom_steps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace koru::app {
namespace {
constexpr double kSlack = 1e-3;  // factors read back from a settings file
}

double NextZoom(double current, int direction) {
  if (direction == 0) return 1.0;
  current = ClampZoom(current);
  if (direction > 0) {
    // Example: 1.0999 read back for 1.1 needs a step above 1.1009, so 1.25 follows rather than 1.1
    // again.
    for (double step : kZoomLadder)
      if (step > current + kSlack) return step;
    return std::end(kZoomLadder)[-1];
  }
  for (auto it = std::rbegin(kZoomLadder); it != std::rend(kZoomLadder); ++it)
    if (*it < current - kSlack) return *it;
  return kZoomLadder[0];
}

double ClampZoom(double factor) {
  if (!std::isfinite(factor)) return 1.0;
  return std::clamp(factor, kZoomLadder[0], std::end(kZoomLadder)[-1]);
}

}  // namespace koru::app
