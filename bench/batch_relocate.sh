#!/bin/sh
# Relocates 1,000 launchers three ways, side by side, and prints the wall
# time of each: one vostc-relocate call on their directory, 1,000
# vostc-relocate calls of one launcher each, and, as the mark to meet, one
# vostc-make -d call that makes the same 1,000 launchers.
#   batch_relocate.sh VOSTC_MAKE VOSTC_RELOCATE LAUNCHER MANIFEST
# MANIFEST's name row is dropped: each launcher is named by its file.
# vostc-make's warnings go to a file, shown only when a make fails.
set -eu
make=$1 relocate=$2 launcher=$3 manifest=$4
count=1000
work=$(mktemp -d "${TMPDIR:-/tmp}/vostc-relocate-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/m" "$work/made" "$work/calls"
i=0
while [ $i -lt $count ]; do
  sed '/^name /d' "$manifest" >"$work/m/l$i.manifest"
  i=$((i + 1))
done

now() { date +%s%N; }
fail() { cat "$work/err" >&2; exit 1; }
ms() { awk "BEGIN { printf \"%.0f\", ($2 - $1) / 1e6 }"; }

start=$(now)
"$make" --launcher "$launcher" -d "$work/made" "$work"/m/*.manifest 2>"$work/err" || fail
made=$(ms "$start" "$(now)")
cp -p "$work"/made/* "$work/calls"
sync

start=$(now)
"$relocate" "$work/made" /opt/store >/dev/null 2>"$work/err" || fail
batch=$(ms "$start" "$(now)")

start=$(now)
i=0
while [ $i -lt $count ]; do
  "$relocate" "$work/calls/l$i" /opt/store >/dev/null 2>"$work/err" || fail
  i=$((i + 1))
done
calls=$(ms "$start" "$(now)")

# Relocations that only look done prove nothing.
i=0
while [ $i -lt $count ]; do
  cmp -s "$work/made/l$i" "$work/calls/l$i" ||
    { echo "batch-relocated l$i differs from the one relocated alone" >&2; exit 1; }
  i=$((i + 1))
done
[ "$("$work/made/l$((count - 1))" ----where)" = "$(sed -n 's/^target //p' "$manifest" |
  tail -n 1 | sed 's|@STORE@|/opt/store|')" ]
echo "$count launchers of $(wc -c <"$launcher") bytes (wall time):" \
  "one vostc-relocate call on their directory ${batch} ms," \
  "$count vostc-relocate calls ${calls} ms; making them (vostc-make -d) ${made} ms"
