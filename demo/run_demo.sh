#!/bin/sh
# Lays out a sample install tree and takes the launcher through its life
# cycle: run on the fallback root, relocated, moved, relocated again.
#   R/bin/vostc                            the launcher, placeholder intact
#   R/bin/vostc-relocate                   the installer's tool
#   R/3/i/vost-ecbbc26e/bin/vostc.exe      the packaged program
set -eu
launcher=$1 program=$2 root=$3 relocate=$4
moved=$root-moved
rm -rf "$root" "$moved"
mkdir -p "$root/bin" "$root/3/i/vost-ecbbc26e/bin"
cp "$launcher" "$root/bin/vostc"
cp "$relocate" "$root/bin/vostc-relocate"
cp "$program" "$root/3/i/vost-ecbbc26e/bin/vostc.exe"

show() {
  printf '\n$ %s\n' "$*"
  "$@" || echo "(exit status $?)"
}
say() { printf '\n# %s\n' "$*"; }
cd "$(dirname "$root")"
R=$(basename "$root") M=$(basename "$moved")

say "As installed: the placeholder is intact, so the store is R/3 beside R/bin."
show $R/bin/vostc ----where
show env -i HOME=/home/demo PATH=/usr/bin:/bin $R/bin/vostc ----env
show env -i HOME=/home/demo PATH=/usr/bin:/bin $R/bin/vostc hello world

say "Relocated: every stored path now begins with the store, exactly."
show $R/bin/vostc-relocate $R/bin/vostc "$root/3"
show $R/bin/vostc ----where
show env -i HOME=/home/demo PATH=/usr/bin:/bin $R/bin/vostc hello world
show $R/bin/vostc-relocate --show $R/bin/vostc

say "Moved: the launcher still names the old store until it is relocated again."
show mv $R $M
show env -i $M/bin/vostc hello
show $M/bin/vostc-relocate $M/bin/vostc "$moved/3"
show env -i HOME=/home/demo PATH=/usr/bin:/bin $M/bin/vostc hello world
