#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the reader need, when
# any of them is missing. Runs as root (or through sudo when available).
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  libcli11-dev
  dpkg-dev file man-db groff-base
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-webengine-dev libgl-dev
  xvfb xauth fonts-dejavu-core
  python3 python3-pil
  python3.11-doc
  clang libclang-rt-14-dev
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libsqlite3-dev libxapian-dev libxml2-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
