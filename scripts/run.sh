#!/usr/bin/env bash
# Installs what is missing, builds, indexes the sample proceedings when
# needed, writes a settings file for them when none exists, and starts the
# reader on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
cfg="$(bash scripts/sample-textbase.sh build)"

# The settings file the program will find (same order as the program).
settings="${KORU98_SETTINGS:-${XDG_CONFIG_HOME:-$HOME/.config}/koru98/settings.ini}"
if [ -z "${KORU98_SETTINGS:-}" ] && [ ! -f "$settings" ] && [ -f /etc/koru98/settings.ini ]; then
  settings=/etc/koru98/settings.ini
fi
if [ ! -f "$settings" ]; then
  # The highlighted copy goes to a private per-user folder, never a shared one.
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
    private="$XDG_RUNTIME_DIR/koru98"
  else
    private="${XDG_CACHE_HOME:-$HOME/.cache}/koru98"
  fi
  bash scripts/reader-settings.sh "$settings" "$cfg" "$private"
  echo "Wrote $settings for the sample proceedings." >&2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display, so the desktop reader cannot start.
The sample textbase is ready; search it from the command line, for example:
  build/tools/velt/velt search --config $cfg 'neural and network*'
  build/tools/velt/velt query --config $cfg 000="neural networks" 007=competitive
MSG
  exit 1
fi
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
exec build/app/koru98 "$@"
