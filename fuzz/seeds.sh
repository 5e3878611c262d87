#!/usr/bin/env bash
# Fills the corpus folder CORPUS of TARGET with seeds: the committed ones of
# fuzz/seeds/, files of the sample proceedings and of the Python 3.11
# documentation (when installed), and those the target binary writes itself
# (the component files and saved lists of its small textbase).
#   fuzz/seeds.sh TARGET CORPUS BINARY
set -euo pipefail
cd "$(dirname "$0")/.."
target="$1" corpus="$2" binary="$3"
mkdir -p "$corpus"
pydoc=/usr/share/doc/python3.11/html

copy_some() {  # copy_some LIMIT FILE...: the first LIMIT files under 64 kB
  local limit="$1" n=0; shift
  for f in "$@"; do
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -le 65536 ] || continue
    cp "$f" "$corpus/$(echo "$f" | tr '/' '_')"
    n=$((n + 1)); [ "$n" -ge "$limit" ] && break
  done
  return 0
}

case "$target" in
  profile|definition)
    copy_some 50 fuzz/seeds/ini/* samples/index/*.ini samples/index/*.index samples/index/*.ftd ;;
  query)
    # One query a line of the committed list, each its own seed (field byte first).
    i=0
    while IFS= read -r line; do
      i=$((i + 1)); printf '\0%s' "$line" > "$corpus/query-$i"
    done < fuzz/seeds/queries.txt ;;
  highlight|html_reader)
    copy_some 60 samples/proceedings/papers/*.html samples/proceedings/*.htm* fuzz/seeds/html/*
    if [ -d "$pydoc" ]; then
      # A spread of the documentation's pages: tables, code, long lists.
      mapfile -t pages < <(find "$pydoc" -name '*.html' -size -64k | sort | awk 'NR % 25 == 1')
      copy_some 80 "${pages[@]}"
    fi ;;
  saved_list|component-*)
    ;;
  *) echo "unknown fuzz target $target" >&2; exit 2 ;;
esac
case "$target" in
  saved_list|component-*)
    # The binary writes its own seeds and then runs no input.
    KORU_FUZZ_WRITE_SEED="$corpus" "$binary" -runs=0 >/dev/null 2>&1 || true ;;
esac
exit 0
