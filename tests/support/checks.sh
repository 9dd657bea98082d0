# Shell helpers for the end-to-end scripts, sourced after `work` (a
# scratch directory) is set:
#   fail MESSAGE                      counts a failure and says so
#   quiet LABEL COMMAND...            runs a step, showing its output only
#                                     when it fails (and then stops)
#   check LABEL EXPECTED COMMAND...   the command must exit 0, print exactly
#                                     EXPECTED and nothing on stderr
# A script ends with `[ $failures -eq 0 ] || exit 1`.

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

quiet() {
  label=$1
  shift
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL: $label"
    exit 1
  fi
}

check() {
  label=$1 expected=$2
  shift 2
  before=$failures
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  printf '%s' "$expected" >"$work/expected"
  [ $status -eq 0 ] || fail "$label: exit status $status"
  cmp -s "$work/expected" "$work/out" ||
    { fail "$label: stdout differs (- expected, + got)"
      diff -u "$work/expected" "$work/out" | tail -n +3; }
  [ -s "$work/err" ] && { fail "$label: stderr not empty"; cat "$work/err"; }
  [ $failures -eq $before ] && echo "ok: $label"
}
