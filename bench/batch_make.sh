#!/bin/sh
# Makes 1,000 launchers three ways, side by side, and prints the wall time
# of each: one vostc-make -d call, 1,000 vostc-make -o calls, and a shell
# loop that writes 1,000 shell wrappers (printf, then chmod, as an
# installer's loop does, with no sync: the harder mark to beat).
#   batch_make.sh VOSTC_MAKE LAUNCHER MANIFEST
# MANIFEST's name row is dropped: each launcher is named by its file.
# vostc-make's warnings (vostc.manifest has four by design) go to a file,
# shown only when a make fails, so that the terminal does not time them.
set -eu
make=$1 launcher=$2 manifest=$3
count=1000
work=$(mktemp -d "${TMPDIR:-/tmp}/vostc-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/m" "$work/batch" "$work/calls" "$work/shell"
target=$(sed -n 's/^target //p' "$manifest" | tail -n 1)
i=0
while [ $i -lt $count ]; do
  sed '/^name /d' "$manifest" >"$work/m/l$i.manifest"
  i=$((i + 1))
done
sync

now() { date +%s%N; }
fail() { cat "$work/err" >&2; exit 1; }
ms() { awk "BEGIN { printf \"%.0f\", ($2 - $1) / 1e6 }"; }

start=$(now)
"$make" --launcher "$launcher" -d "$work/batch" "$work"/m/*.manifest 2>"$work/err" || fail
batch=$(ms "$start" "$(now)")

start=$(now)
i=0
while [ $i -lt $count ]; do
  "$make" --launcher "$launcher" -o "$work/calls/l$i" "$work/m/l$i.manifest" \
    2>"$work/err" || fail
  i=$((i + 1))
done
calls=$(ms "$start" "$(now)")

start=$(now)
i=0
while [ $i -lt $count ]; do
  printf '#!/bin/sh\nexec %s "$@"\n' "$target" >"$work/shell/l$i"
  chmod 755 "$work/shell/l$i"
  i=$((i + 1))
done
shell=$(ms "$start" "$(now)")

# Launchers that only look made prove nothing.
cmp -s "$work/batch/l$((count - 1))" "$work/calls/l$((count - 1))"
"$work/batch/l$((count - 1))" ----where >/dev/null
echo "$count launchers of $(wc -c <"$launcher") bytes (wall time):" \
  "one vostc-make -d call ${batch} ms, $count vostc-make calls ${calls} ms," \
  "a shell loop writing $count wrappers ${shell} ms"
