#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release, with the peers they measure
# against) and runs them: indexing, search latency, start-up memory. The
# indexes they build go to build-bench/bench-data. Prints every table.
#
#   scripts/bench.sh [index|search|startup_memory ...]   (default: all three)
#   BENCH_RUNS=5 scripts/bench.sh   indexing runs per system (3 by default)
#
# Installs what the benchmarks need when it is missing: SQLite and Xapian
# development files, libxml2 (the highlighting benchmark) and the Python
# documentation pages (the HTML corpus).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libsqlite3-dev libxapian-dev libxml2-dev python3.11-doc pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

dir=build-bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# g++ 12 at -O3 reports a restrict overlap inside std::string that cannot
# happen (a known false positive); it stays a warning here.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKORU_BUILD_BENCH=ON -DKORU_BUILD_APP=OFF \
  -DKORU_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=-Wno-error=restrict" "${launcher[@]}" >/dev/null
jobs="${BENCH_JOBS:-$(nproc)}"
cmake --build "$dir" -j"$jobs" --target velt_cli index_bench search_bench startup_memory_bench

work="$dir/bench-data"
which=("$@")
[ ${#which[@]} -eq 0 ] && which=(index search startup_memory)
for b in "${which[@]}"; do
  echo
  echo "######## $b"
  case "$b" in
    index) "$dir/bench/index/index_bench" --work "$work" --runs "${BENCH_RUNS:-3}" ;;
    search) "$dir/bench/search/search_bench" --work "$work" ;;
    startup_memory) "$dir/bench/startup_memory/startup_memory_bench" --work "$work" ;;
    *) echo "unknown benchmark $b" >&2; exit 2 ;;
  esac
done
