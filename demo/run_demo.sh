#!/bin/sh
# Lays out a sample install tree and runs the launcher on it:
#   R/bin/vostc                            the launcher, placeholder intact
#   R/3/i/vost-ecbbc26e/bin/vostc.exe      the packaged program
set -eu
launcher=$1 program=$2 root=$3
rm -rf "$root"
mkdir -p "$root/bin" "$root/3/i/vost-ecbbc26e/bin"
cp "$launcher" "$root/bin/vostc"
cp "$program" "$root/3/i/vost-ecbbc26e/bin/vostc.exe"

show() {
  printf '\n$ %s\n' "$*"
  "$@"
}
cd "$root"
show bin/vostc ----where
show env -i HOME=/home/demo PATH=/usr/bin:/bin bin/vostc ----env
show env -i HOME=/home/demo PATH=/usr/bin:/bin bin/vostc hello world
