#!/usr/bin/env bash
# Installs what is missing, builds, and runs the reader on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -x build/app/koru98 ]; then
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  exec build/app/koru98 "$@"
fi
echo "The desktop reader is not built yet; the command-line tool is build/tools/velt/velt." >&2
exec build/tools/velt/velt --help
