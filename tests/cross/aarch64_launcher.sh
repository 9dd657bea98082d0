#!/bin/sh
# Writes a manifest into the launcher cross-built for aarch64 and relocates
# it with the build machine's tools, and runs it under qemu-user: the tools
# must write a launcher of another architecture that reads its region as
# the host's launcher does.
#   sh aarch64_launcher.sh WORK_DIR BASE VOSTC_MAKE VOSTC_RELOCATE PROBE
# BASE is the aarch64 vostc-base, which the build makes (tests/cross/
# builds.cmake), or "none" where the cross compiler is missing. PROBE is a
# program of the build machine: qemu-user hands the launcher's execve to
# the kernel, which runs it natively. Exits 77 (skipped) where the cross
# compiler or qemu-user is missing; scripts/test installs both.
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 WORK_DIR BASE VOSTC_MAKE VOSTC_RELOCATE PROBE" >&2
  exit 2
fi
work=$1 base=$2 make=$3 relocate=$4 probe=$5

for tool in aarch64-linux-gnu-readelf qemu-aarch64; do
  if ! command -v $tool >/dev/null 2>&1 || [ "$base" = none ]; then
    echo "skipped: the aarch64 launcher or $tool is missing (Debian packages" \
         "g++-aarch64-linux-gnu and qemu-user, then build again;" \
         "scripts/test installs them)"
    exit 77
  fi
done

# fail, quiet and check.
. "$(dirname "$0")/../support/checks.sh"

mkdir -p "$work"
# The launcher finds itself by its real path: so must the expected output.
work=$(cd "$work" && pwd -P)

# A static executable for the target machine: no program interpreter.
aarch64-linux-gnu-readelf -h -l "$base" >"$work/elf" 2>&1 ||
  { cat "$work/elf"; fail "readelf $base"; }
grep -q 'Machine: *AArch64' "$work/elf" || fail "$base is not an AArch64 executable"
grep -q 'INTERP' "$work/elf" && fail "$base is dynamically linked"

# Every operation once, with nothing in the caller's environment whose
# place depends on qemu-user (it hands the environment on in reverse).
tree=$work/tree
store="$work/the store"
rm -rf "$tree" "$store"
mkdir -p "$tree/bin" "$store/bin"
cp "$probe" "$store/bin/probe"
cat >"$work/probe.manifest" <<'EOF'
target @STORE@/bin/probe
set GREETING hello, $PATH
prefix PATH : @STORE@/bin
suffix PATH : /opt/bin
set-default PATH /nowhere
set-default EDITOR vi
prefix PYTHONPATH : @STORE@/lib
unset TMPDIR
add-flag --store=@STORE@
add-flag two words
append-flag last
argv0 probe
EOF
launcher=$tree/bin/probe-launcher
quiet "vostc-make" "$make" --launcher "$base" -o "$launcher" "$work/probe.manifest"

# Until relocated, the launcher finds its store beside itself, through the
# path qemu-user gives it for /proc/self/exe.
check "where, as made" "$tree/3/bin/probe
" qemu-aarch64 "$launcher" ----where

quiet "vostc-relocate" "$relocate" "$launcher" "$store"
check "where, relocated" "$store/bin/probe
" qemu-aarch64 "$launcher" ----where

env="PATH=$store/bin:/usr/bin:/opt/bin
GREETING=hello, /usr/bin
EDITOR=vi
PYTHONPATH=$store/lib
"
check "env mode" "$env" \
  env -i PATH=/usr/bin TMPDIR=/tmp qemu-aarch64 "$launcher" ----env
check "exec mode" "argv:0:probe
argv:1:--store=$store
argv:2:two words
argv:3:a
argv:4:b c
argv:5:last
$(printf '%s' "$env" | sed 's/^/env:/')
" env -i PATH=/usr/bin TMPDIR=/tmp qemu-aarch64 "$launcher" a 'b c'

[ $failures -eq 0 ] || exit 1
rm -rf "$tree" "$store" "$work/out" "$work/err" "$work/expected" "$work/log" \
       "$work/elf"
