#!/bin/sh
# Makes 100 launchers with vostc-make from one manifest, each in its own
# directory, and prints the wall time per launcher: process start, one
# read of the launcher and the manifest, one synced write and rename.
#   make_bench.sh VOSTC_MAKE LAUNCHER MANIFEST
# The output files are named as the manifest's name row says, or "launcher".
set -eu
make=$1 launcher=$2 manifest=$3
count=100
name=$(sed -n 's/^name //p' "$manifest")
work=$(mktemp -d "${TMPDIR:-/tmp}/vostc-make-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
i=0
while [ $i -lt $count ]; do mkdir "$work/$i"; i=$((i + 1)); done

start=$(date +%s%N)
i=0
while [ $i -lt $count ]; do
  # Warnings (vostc.manifest has four by design) only when a make fails.
  "$make" --launcher "$launcher" -o "$work/$i/${name:-launcher}" "$manifest" \
    2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  i=$((i + 1))
done
end=$(date +%s%N)

# The last one must run: a launcher that only looks made proves nothing.
"$work/$((count - 1))/${name:-launcher}" ----where >/dev/null
echo "vostc-make: $count launchers of $(wc -c <"$launcher") bytes," \
  "$(awk "BEGIN { printf \"%.2f\", ($end - $start) / $count / 1e6 }") ms each (wall time)"
