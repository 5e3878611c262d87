#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for SECONDS
# seconds (default 5), after its committed reproducers: a fault that comes
# back, or a new one found that quickly, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
build="${KORU_FUZZ_BUILD:-build-fuzz}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORU_FUZZ=ON -DKORU_BUILD_TESTS=OFF -DKORU_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"

# The component target on one file of each family of readers.
components=(PRELOAD TREENOS TABLES WORDS WORDTEXT ADDRESS LOCATION SNTCHEAD SENTENCE PARGHEAD PARAG
            NUMB0002 ENTRYKEY ENTRY000 HEADER TEXT0000)
targets=(profile definition query saved_list highlight html_reader)
for c in "${components[@]}"; do targets+=("component-$c"); done
failed=()
for t in "${targets[@]}"; do
  echo "== fuzz $t (${seconds}s)"
  if ! bash fuzz/run.sh "$t" "$seconds" >"$build/fuzz-${t//\//_}.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$build/fuzz-${t//\//_}.log"
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz-${t//\//_}.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]} (logs and inputs in $build)" >&2
  exit 1
fi
