#!/usr/bin/env bash
# Runs one fuzz target for SECONDS seconds on its corpus (seeded on first
# use by fuzz/seeds.sh), after replaying the committed reproducers of
# fuzz/regressions/TARGET. Extra arguments go to libFuzzer. Exits non-zero
# when the target crashes, leaks, hangs or trips a sanitizer.
#   fuzz/run.sh query 60
#   fuzz/run.sh component-WORDS 60     (the component target on one file)
# The fuzz build (build-fuzz, or $KORU_FUZZ_BUILD) must exist: scripts/test.sh
# makes it, or
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DKORU_FUZZ=ON -DKORU_BUILD_TESTS=OFF -DKORU_BUILD_APP=OFF
#   cmake --build build-fuzz --target fuzzers
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options]" >&2
  echo "targets: profile definition query saved_list highlight html_reader component-FILE" >&2
  exit 2
fi
target="$1" seconds="$2"; shift 2
build="${KORU_FUZZ_BUILD:-build-fuzz}"
name="$target"
case "$target" in
  component-*)
    name=component
    export KORU_FUZZ_COMPONENT="${target#component-}" ;;
esac
binary="$build/fuzz/fuzz_$name"
[ -x "$binary" ] || { echo "no fuzz target $binary (build the fuzz build first)" >&2; exit 2; }

# Per-target settings: input size limit and dictionary.
options=(-max_len=4096)
case "$name" in
  query) options=(-max_len=512 -dict=fuzz/dict/query.dict) ;;
  profile|definition) options=(-max_len=4096 -dict=fuzz/dict/ini.dict) ;;
  highlight|html_reader) options=(-max_len=16384 -dict=fuzz/dict/html.dict) ;;
  saved_list) options=(-max_len=2048) ;;
  component) options=(-max_len=65536) ;;
esac

corpus="$build/fuzz-corpus/${target//\//_}"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
if [ -z "$(ls -A "$corpus")" ]; then
  bash fuzz/seeds.sh "$target" "$corpus" "$binary"
fi
regressions=()
[ -d "fuzz/regressions/$target" ] && regressions=("fuzz/regressions/$target")

# The targets write a file or a textbase copy per input: keep them in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$binary" "${options[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$artifacts/${target//\//_}-" "$@" "$corpus" "${regressions[@]}"
