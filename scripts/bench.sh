#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release, with the peers they measure
# against) and runs them: indexing, search latency, start-up memory. The
# indexes they build go to build-bench/bench-data. Prints every table.
#
#   scripts/bench.sh [index|search|startup_memory|reader ...]
#                                     (default: index, search, startup_memory)
#   BENCH_RUNS=5 scripts/bench.sh   indexing runs per system (3 by default)
#
# Installs what the benchmarks need when it is missing: the build's own
# packages (the Python documentation pages and the virtual display among
# them), SQLite and Xapian development files, and libxml2 (the highlighting
# benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --bench

dir=build-bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# g++ 12 at -O3 reports a restrict overlap inside std::string that cannot
# happen (a known false positive); it stays a warning here.
jobs="${BENCH_JOBS:-$(nproc)}"
which=("$@")
[ ${#which[@]} -eq 0 ] && which=(index search startup_memory)
if [ "${which[*]}" != reader ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKORU_BUILD_BENCH=ON -DKORU_BUILD_APP=OFF \
    -DKORU_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=-Wno-error=restrict" "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" --target velt_cli index_bench search_bench startup_memory_bench
fi
work="$dir/bench-data"

# The reader's waits, built as the run command builds it (with the desktop
# reader), on the sample proceedings and on the Python documentation pages,
# three program starts each in a virtual display.
reader_timing() {
  local rdir=build-reader-bench
  cmake -S . -B "$rdir" -DKORU_BUILD_BENCH=ON -DKORU_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$rdir" -j"$jobs" --target velt_cli reader_timing
  local sample_cfg python_cfg
  sample_cfg="$(bash scripts/sample-textbase.sh "$rdir")"
  python_cfg="$rdir/python/PYDOCS.cfg"
  if [ ! -f "$python_cfg" ]; then
    "$rdir/tools/velt/velt" index --quiet --force --definition-file bench/index/python-docs.index \
      --documents /usr/share/doc/python3.11/html --output "$rdir/python"
  fi
  bash scripts/reader-settings.sh "$rdir/sample.ini" "$sample_cfg" "$rdir/private"
  bash scripts/reader-settings.sh "$rdir/python.ini" "$(realpath "$python_cfg")" "$rdir/private"
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  local set query
  for set in "sample management" "python function"; do
    read -r name query <<<"$set"
    for run in 1 2 3; do
      echo "== $name, start $run: search \"$query\""
      xvfb-run -a -s "-screen 0 1280x1024x24" "$rdir/app/reader_timing" \
        --settings "$rdir/$name.ini" --query "$query" --opens 5 --searches 5
    done
  done
}
for b in "${which[@]}"; do
  echo
  echo "######## $b"
  case "$b" in
    index) "$dir/bench/index/index_bench" --work "$work" --runs "${BENCH_RUNS:-3}" ;;
    search) "$dir/bench/search/search_bench" --work "$work" ;;
    startup_memory) "$dir/bench/startup_memory/startup_memory_bench" --work "$work" ;;
    reader) reader_timing ;;
    *) echo "unknown benchmark $b" >&2; exit 2 ;;
  esac
done
