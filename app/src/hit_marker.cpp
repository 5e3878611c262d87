/*
 * Builds the JavaScript run in the document pane. Both scripts start with the same koruHitStyle
 * function, which adds the hit style sheet once. HitStyleScript defines the function and calls it.
 * MarkCurrentHitScript adds a function run at once with the hit number and the context share: it
 * clears the old mark, marks the element before the anchor HLN<n>, scrolls it into place and
 * returns where the hit lies.
 */
#include "hit_marker.h"

namespace koru::app {
namespace {

// The style sheet both scripts make sure of; its element has an id so that
// it is added once.
const char* const kStyle = R"JS(
function koruHitStyle() {
  if (document.getElementById('koru-hit-style')) return;
  var style = document.createElement('style');
  style.id = 'koru-hit-style';
  style.textContent =
      '[data-koru-current] { background: #ff8f1f !important; color: #000 !important;' +
      ' outline: 2px solid #b34a00; outline-offset: 1px; }' +
      ' a[name^="HLN"] { scroll-margin-top: %1vh; }';
  (document.head || document.documentElement).appendChild(style);
}
)JS";

// The share becomes the anchors' scroll margin in viewport-height units: 0.25 × 100 gives 25vh.
// The cast truncates any fraction.
QString style_function() { return QString::fromLatin1(kStyle).arg(static_cast<int>(kHitContextShare * 100)); }

}  // namespace

QString HitStyleScript() { return style_function() + QStringLiteral("koruHitStyle();\n"); }

QString MarkCurrentHitScript(int n) {
  static const char* const kMark = R"JS(
(function (n, share) {
  koruHitStyle();
  var old = document.querySelectorAll('[data-koru-current]');
  for (var i = 0; i < old.length; ++i) old[i].removeAttribute('data-koru-current');
  var name = 'HLN' + n;
  var anchor = document.getElementsByName(name)[0] || document.getElementById(name);
  if (!anchor) return {found: false, marked: false, top: 0, height: window.innerHeight};
  // The hit markup ends right before its anchor.
  var hit = anchor.previousSibling;
  while (hit && hit.nodeType === 3 && hit.textContent.trim() === '') hit = hit.previousSibling;
  var target = hit && hit.nodeType === 1 ? hit : anchor;
  if (target !== anchor) target.setAttribute('data-koru-current', '');
  var want = Math.round(window.innerHeight * share);
  var r = target.getBoundingClientRect();
  if (r.top < want / 2 || r.bottom > window.innerHeight - want / 2) window.scrollBy(0, r.top - want);
  r = target.getBoundingClientRect();
  return {found: true, marked: target !== anchor, top: r.top, height: window.innerHeight};
})(%1, %2);
)JS";
  // arg(n) fills %1 and arg(kHitContextShare) fills %2, in the marking script only. Example: for a
  // view 800 px high, want is 200; the page scrolls only if the hit's top is above 100 or its
  // bottom below 700, and then moves the hit's top to 200.
  return style_function() + QString::fromLatin1(kMark).arg(n).arg(kHitContextShare);
}

}  // namespace koru::app
