#!/bin/sh
# Runs the examples of the documents and compares what they print with what
# the documents say they print, so that no document quotes a tool wrongly.
#   sh run_examples.sh WORK_DIR VOSTC_MAKE VOSTC_RELOCATE LAUNCHER DOC...
# An example is a ```console block: each line that begins with "$ " is a
# command for sh, continued by the lines right under it that begin with
# "> " (a here-document, say), run in its own shell (so `cd` and variables
# do not carry over); the lines up to the next command are what it must
# print, standard output and standard error together. The blocks of one document
# run in order in one fresh directory, which the text calls /tmp/walk; its
# tools/bin holds copies of VOSTC_MAKE and VOSTC_RELOCATE, first on PATH,
# and tools/libexec/vostc/vostc and tools/libexec/vostc/HOST/vostc-base
# copies of LAUNCHER, as an installed tree.
# Exits 77 (skipped) where a program the examples run is missing.
set -u
if [ $# -lt 5 ]; then
  echo "usage: $0 WORK_DIR VOSTC_MAKE VOSTC_RELOCATE LAUNCHER DOC..." >&2
  exit 2
fi
work=$1 make=$2 relocate=$3 launcher=$4
shift 4

for p in /usr/bin/python3 /usr/bin/git /usr/bin/xz; do
  if ! command -v $p >/dev/null 2>&1; then
    echo "skipped: $p not found (Debian packages python3, git and xz-utils;" \
         "scripts/test installs them)"
    exit 77
  fi
done

. "$(dirname "$0")/../support/checks.sh"

# The examples' output must not depend on the caller's language.
export LC_ALL=C
unset LANG LANGUAGE
mkdir -p "$work"
work=$(cd "$work" && pwd -P)

# with_walk FILE: FILE with /tmp/walk replaced by the real directory, for
# sed's replacement text.
walk_escaped=
with_walk() {
  sed "s|/tmp/walk|$walk_escaped|g" "$1"
}

for doc in "$@"; do
  name=$(basename "$doc" .md)
  cases=$work/$name.cases
  walk=$work/$name/walk
  rm -rf "$cases" "$work/$name"
  mkdir -p "$cases" "$walk/tools/bin" "$walk/tools/libexec/vostc"
  walk=$(cd "$walk" && pwd -P)
  walk_escaped=$(printf '%s' "$walk" | sed 's/[\\|&]/\\&/g')
  cp "$make" "$walk/tools/bin/vostc-make"
  cp "$relocate" "$walk/tools/bin/vostc-relocate"
  cp "$launcher" "$walk/tools/libexec/vostc/vostc"
  # The host's base launcher, where an installed vostc-make looks for it.
  host=$("$make" --list-targets | sed -n 's/^\([^ ]*\) .* (default)$/\1/p')
  mkdir -p "$walk/tools/libexec/vostc/$host"
  cp "$launcher" "$walk/tools/libexec/vostc/$host/vostc-base"

  # One file per command (cmd.N) and per expected output (out.N); a block
  # may be indented, as in a list item, by as much as its fence.
  awk -v dir="$cases" '
    match($0, /^ *```console *$/) { inside = 1; indent = index($0, "`") - 1; next }
    inside && $0 ~ /^ *``` *$/ { inside = 0; next }
    !inside { next }
    {
      line = substr($0, indent + 1)
      if (substr(line, 1, 2) == "$ ") {
        n++
        print substr(line, 3) > (dir "/cmd." n); close(dir "/cmd." n)
        printf "" > (dir "/out." n); close(dir "/out." n)
        printed = 0
      } else if (n > 0 && !printed && (substr(line, 1, 2) == "> " || line == ">")) {
        print substr(line, 3) >> (dir "/cmd." n); close(dir "/cmd." n)
      } else if (n == 0) {
        print "output before any command: " line > "/dev/stderr"; exit 1
      } else {
        print line >> (dir "/out." n); close(dir "/out." n)
        printed = 1
      }
    }
    END { print n + 0 > (dir "/count") }' "$doc" ||
    { fail "$doc: a console block that is not commands and their output"; continue; }
  count=$(cat "$cases/count")

  i=1
  while [ $i -le "$count" ]; do
    command=$(with_walk "$cases/cmd.$i")
    with_walk "$cases/out.$i" >"$work/expected"
    (cd "$walk" && PATH="$walk/tools/bin:$PATH" sh -c "$command") \
      >"$work/got" 2>&1 </dev/null
    if ! cmp -s "$work/expected" "$work/got"; then
      fail "$doc: \$ $(cat "$cases/cmd.$i") (- the document, + the run)"
      diff -u "$work/expected" "$work/got" | tail -n +3
    fi
    i=$((i + 1))
  done
  echo "$doc: $count commands run"
done

[ $failures -eq 0 ] || exit 1
