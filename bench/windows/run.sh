#!/bin/sh
# The Windows launcher's launch cost under wine: the target run directly,
# through vostc.exe (the default manifest, in a sample tree where it falls
# back on its store), and through a C stub that only starts the target and
# waits, all built in this run and timed side by side by a harness that
# runs inside wine, with a second copy of vostc.exe for the run's
# resolution.
#   bench/windows/run.sh [ROUNDS]      (default 300; under a minute per 100)
# Needs the release build's vostc-make, the mingw-w64 cross compilers and
# wine (scripts/bootstrap installs them).
set -eu
cd "$(dirname "$0")/../.."
rounds=${1:-300}
src=$PWD
work=$src/build/windows-bench
cc=x86_64-w64-mingw32-gcc-posix
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } ||
       command -v wine)
cmake --preset release >/dev/null
cmake --build --preset release --target vostc-make >/dev/null
cmake -S "$src" -B "$work/build" -DVOSTC_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVOSTC_HOST_MAKE="$src/build/release/vostc-make" >/dev/null
cmake --build "$work/build" --target vostc -j2 >/dev/null

mkdir -p "$work"
work=$(cd "$work" && pwd -P)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
tree=$work/R
rm -rf "$tree"
mkdir -p "$tree/bin" "$tree/3/i/vost-ecbbc26e/bin"
target=$tree/3/i/vost-ecbbc26e/bin/vostc.exe
$cc -O2 -static -o "$target" bench/windows/target.c
cp "$work/build/vostc.exe" "$tree/bin/vostc.exe"
cp "$work/build/vostc.exe" "$tree/bin/vostc-again.exe"
win() { printf 'Z:%s' "$1" | tr / '\\'; }
# The stub starts the path vostc.exe prints with ----where.
wtarget=$(win "$tree/3")/i/vost-ecbbc26e/bin/vostc.exe
where=$("$wine" "$tree/bin/vostc.exe" ----where </dev/null)
[ "$where" = "$wtarget" ] || { echo "vostc.exe ----where: $where, not $wtarget"; exit 1; }
$cc -O2 -static -o "$work/stub.exe" \
  -DVOSTC_STUB_TARGET="L\"$(printf '%s' "$wtarget" | sed 's/\\/\\\\/g')\"" bench/windows/stub.c
$cc -O2 -static -municode -o "$work/launch_bench.exe" bench/windows/launch_bench.c
stripped=$work/vostc-stripped.exe
x86_64-w64-mingw32-strip -o "$stripped" "$tree/bin/vostc.exe"
size=$(stat -c %s "$stripped")
"$wine" "$work/launch_bench.exe" "$rounds" "$(win "$target")" \
  "$(win "$tree/bin/vostc.exe")" "$(win "$work/stub.exe")" \
  "$(win "$tree/bin/vostc-again.exe")" </dev/null >"$work/table"
cat "$work/table"
echo "  stripped vostc.exe: $size bytes, of which its manifest region 16384;" \
     "without it $((size - 16384)) bytes (target <= 65536: $([ $((size - 16384)) -le 65536 ] && echo met || echo NOT MET))"
