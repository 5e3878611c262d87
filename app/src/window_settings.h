// What the reader remembers about its window between runs: size, position
// and the document pane's zoom. Kept in the user's own settings
// ($XDG_CONFIG_HOME/koru98/window.ini through QSettings), apart from the
// settings file that names the textbase, which may be shared or read-only.
#pragma once

#include <QByteArray>

namespace koru::app {

struct WindowState {
  QByteArray geometry;  // QWidget::saveGeometry, empty when never saved
  double zoom = 1.0;
};

WindowState LoadWindowState();
void SaveWindowState(const WindowState& state);

}  // namespace koru::app
