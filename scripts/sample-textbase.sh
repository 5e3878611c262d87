#!/usr/bin/env bash
# Indexes the bundled sample proceedings into BUILD/sample/KORU98 when the
# textbase is missing or older than the papers or their index definition.
# Prints the path of the textbase's index configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="$build/sample/KORU98"
cfg="$out/KORU98.cfg"
if [ ! -f "$cfg" ] || [ -n "$(find samples/proceedings/papers samples/index -newer "$cfg" -print -quit)" ]; then
  mkdir -p "$build/sample"
  "$build/tools/velt/velt" index --quiet --force \
    --definition-file samples/index/koru98.index \
    --documents samples/proceedings/papers --output "$out" >&2
fi
realpath "$cfg"
