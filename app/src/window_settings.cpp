/*
 * Reads and writes the window geometry and zoom factor in a per-user INI file through QSettings.
 */
#include "window_settings.h"

#include <QSettings>

#include "zoom_steps.h"

namespace koru::app {
namespace {

QSettings user_settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("koru98"), QStringLiteral("window"));
}

}  // namespace

WindowState LoadWindowState() {
  QSettings settings = user_settings();
  WindowState state;
  state.geometry = settings.value(QStringLiteral("Window/Geometry")).toByteArray();
  bool ok = false;
  const double zoom = settings.value(QStringLiteral("Window/Zoom"), 1.0).toDouble(&ok);
  // A missing zoom defaults to 1, one that does not convert also gives 1, and a stored 9.0 comes
  // back clamped to the ladder's top, 3.0.
  state.zoom = ok ? ClampZoom(zoom) : 1.0;
  return state;
}

void SaveWindowState(const WindowState& state) {
  QSettings settings = user_settings();
  settings.setValue(QStringLiteral("Window/Geometry"), state.geometry);
  settings.setValue(QStringLiteral("Window/Zoom"), state.zoom);
}

}  // namespace koru::app
