#!/bin/sh
# Makes the Debian package of the build with cpack, unpacks it with
# dpkg-deb -x into a temporary root, moves that root elsewhere, and makes,
# relocates and runs a launcher with the tools from there: the package must
# hold all that the tools need, and vostc-make must find the launcher it
# copies relative to itself.
#   sh deb_roundtrip.sh CPACK CPACK_CONFIG WORK_DIR PROBE
# Exits 77 (skipped) where dpkg-deb is missing, as off Debian.
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 CPACK CPACK_CONFIG WORK_DIR PROBE" >&2
  exit 2
fi
cpack=$1 config=$2 work=$3 probe=$4

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: dpkg-deb not found (Debian package dpkg)"
  exit 77
fi

# fail, quiet and check.
. "$(dirname "$0")/../support/checks.sh"

rm -rf "$work"
mkdir -p "$work"
# Launchers find themselves by their real paths: so must the expected output.
work=$(cd "$work" && pwd -P)

quiet "cpack -G DEB" "$cpack" -G DEB --config "$config" -B "$work/package"
set -- "$work"/package/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: not one .deb in $work/package: $*"; exit 1; }
deb=$1
quiet "dpkg-deb -x" dpkg-deb -x "$deb" "$work/unpacked"
check "the package's files" "usr/bin/vostc-make
usr/bin/vostc-relocate
usr/libexec/vostc/vostc
usr/libexec/vostc/vostc-base
" sh -c 'cd "$1" && find . ! -type d | sed "s|^\./||" | LC_ALL=C sort' sh "$work/unpacked"

# The tools run from a tree moved after it was unpacked.
mv "$work/unpacked" "$work/moved"
tools=$work/moved/usr/bin

check "the default launcher carries the default manifest" \
  "target @STORE@/i/vost-ecbbc26e/bin/vostc.exe
" sh -c '"$1" --show "$2" | grep -x "target .*"' sh \
  "$tools/vostc-relocate" "$work/moved/usr/libexec/vostc/vostc"

tree=$work/tree
mkdir -p "$tree/bin" "$tree/3/pkg"
cp "$probe" "$tree/3/pkg/probe"
quiet "vostc-make, its default launcher" "$tools/vostc-make" -o "$tree/bin/hello" \
  --target @STORE@/pkg/probe --set GREETING 'hello from the package' \
  --add-flag --store=@STORE@
check "where, as made" "$tree/3/pkg/probe
" "$tree/bin/hello" ----where
check "exec, as made" "argv:0:$tree/3/pkg/probe
argv:1:--store=$tree/3
argv:2:a b
env:GREETING=hello from the package
" env -i "$tree/bin/hello" 'a b'

store="$work/the store"
mkdir -p "$store/pkg"
cp "$probe" "$store/pkg/probe"
check "vostc-relocate" "$tree/bin/hello: 2 slots relocated to $store
" "$tools/vostc-relocate" "$tree/bin" "$store"
check "exec, relocated" "argv:0:$store/pkg/probe
argv:1:--store=$store
env:GREETING=hello from the package
" env -i "$tree/bin/hello"

quiet "vostc-make, the blank launcher" "$tools/vostc-make" \
  --launcher "$work/moved/usr/libexec/vostc/vostc-base" -o "$tree/bin/blank" \
  --target /bin/true
check "where, from the blank launcher" "/bin/true
" "$tree/bin/blank" ----where

[ $failures -eq 0 ] || exit 1
rm -rf "$work"
