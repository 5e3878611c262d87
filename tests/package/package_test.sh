#!/usr/bin/env bash
# Builds the Debian package from BUILD and tries it without installing it on
# this system:
#
#   package_test.sh BUILD SOURCE PREFIX LIBDIR SYSCONFDIR
#
# PREFIX is the installation prefix (/usr), LIBDIR the library folder below
# it (lib/x86_64-linux-gnu), SYSCONFDIR the full settings folder (/etc).
set -euo pipefail
build="$(realpath "$1")" source="$(realpath "$2")" prefix="$3" libdir="$4" sysconfdir="$5"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$scratch"/pkg/*.deb)"
[ -f "$deb" ] || fail "no package in $scratch/pkg"

step "control fields"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libc6 libqt6widgets6 libqt6webenginewidgets6; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './conffiles' || fail "no conffiles"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx "$sysconfdir/koru98/settings.ini" ||
  fail "the system settings are not a conffile"

step "unpacking into a scratch root"
root="$scratch/root"
dpkg -x "$deb" "$root"
usr="$root$prefix"
for f in bin/velt bin/koru98 include/velt/velt.h "$libdir/libvelt.so" "$libdir/cmake/velt/veltConfig.cmake" \
         "$libdir/pkgconfig/velt.pc" share/applications/koru98.desktop share/man/man1/velt.1.gz \
         share/man/man1/koru98.1.gz share/koru98/KORU98/KORU98.cfg "$libdir/koru98/koru98"; do
  [ -e "$usr/$f" ] || fail "the package lacks $prefix/$f"
done
ls "$usr"/share/icons/hicolor/*/apps/koru98.png >/dev/null || fail "no icon"
soname="$(objdump -p "$usr/$libdir/libvelt.so" | awk '$1 == "SONAME" {print $2}')"
[ "$soname" = libvelt.so.0 ] || fail "SONAME is '$soname'"
[ -f "$usr/$libdir/$soname" ] || fail "no $soname"

step "velt --version and a search on the installed sample"
velt="$usr/bin/velt"
"$velt" --version | grep -qx 'velt [0-9][0-9.]*' || fail "velt --version"
tb="$usr/share/koru98/KORU98"
"$velt" search --definition "$tb/KORU98.ini" --textbase "$tb" 'learning' >"$scratch/search.txt"
found="$(head -1 "$scratch/search.txt")"
[ "$found" -gt 0 ] || fail "the installed sample finds nothing for learning"
"$velt" search --definition "$tb/KORU98.ini" --textbase "$tb" --field 9 -- '-20.10.92' >/dev/null ||
  fail "a date query beginning with '-'"

step "installed paths agree"
value() { sed -n "s/^$2=//p" "$1" | tr -d '\r' | head -1; }
settings="$root$sysconfdir/koru98/settings.ini"
config="$(value "$settings" ConfigFile)"
[ "$config" = "$prefix/share/koru98/KORU98/KORU98.cfg" ] || fail "ConfigFile is $config"
[ -n "$(value "$settings" Start)" ] || fail "no hit markup in the system settings"
grep -q '^documentfile' "$settings" && fail "the system settings name a shared documentfile"
folder="$(value "$root$config" IndexFolder)"
[ "$folder" = "$prefix/share/koru98/KORU98" ] || fail "IndexFolder is $folder"
papers=0
while IFS= read -r path; do
  [ -f "$root$path" ] || fail "the document list names $path, not in the package"
  papers=$((papers + 1))
done < <(tr -s '\0' '\n' <"$tb/TEXT/Dict.qrn" | grep '^/')
[ "$papers" -ge "$found" ] || fail "the document list names $papers documents"

step "manual pages render"
for page in velt koru98; do
  man -l "$usr/share/man/man1/$page.1.gz" >"$scratch/$page.txt" 2>"$scratch/$page.err" || fail "man $page"
  [ ! -s "$scratch/$page.err" ] || { cat "$scratch/$page.err" >&2; fail "man $page warns"; }
  grep -q '^FILES' "$scratch/$page.txt" || fail "man $page has no FILES section"
done
grep -q '^EXIT STATUS' "$scratch/velt.txt" || fail "velt(1) has no EXIT STATUS"
for command in info search save load query report open text title entry index; do
  grep -q "velt $command" "$scratch/velt.txt" || fail "velt(1) does not describe $command"
done

step "the example program against the installed engine"
export LD_LIBRARY_PATH="$usr/$libdir"
cut -f1 "$scratch/search.txt" >"$scratch/expected.txt"
cmake -S "$source/examples/titles" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/example" >/dev/null
"$scratch/example/titles" "$tb/KORU98.ini" "$tb/" learning | cut -f1 >"$scratch/cmake.txt"
diff "$scratch/expected.txt" "$scratch/cmake.txt" || fail "the example (CMake) lists other texts"
export PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$usr/$libdir/pkgconfig"
cc "$source/examples/titles/titles.c" $(pkg-config --cflags --libs velt) -o "$scratch/titles-pc"
"$scratch/titles-pc" "$tb/KORU98.ini" "$tb/" learning | cut -f1 >"$scratch/pc.txt"
diff "$scratch/expected.txt" "$scratch/pc.txt" || fail "the example (pkg-config) lists other texts"
unset LD_LIBRARY_PATH PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR

step "installing and purging with dpkg in a scratch root"
admin="$scratch/dpkg"
mkdir -p "$admin/var/lib/dpkg/info" "$admin/var/lib/dpkg/updates" "$admin/var/lib/dpkg/triggers"
touch "$admin/var/lib/dpkg/status"
dpkg=(dpkg --root="$admin" --force-depends --force-not-root --force-script-chrootless --log=/dev/null)
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i"; }
[ -x "$admin$prefix/bin/velt" ] || fail "dpkg -i did not install velt"
"${dpkg[@]}" --purge koru98 >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg --purge"; }
left="$(find "$admin" -path "$admin/var" -prune -o ! -type d -print)"
[ -z "$left" ] || fail "left after purge: $left"

echo "package test passed: $(basename "$deb")"
