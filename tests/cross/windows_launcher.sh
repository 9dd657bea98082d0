#!/bin/sh
# Makes and relocates launchers of the Windows launcher with the build
# machine's tools, and runs them under wine: the Windows host kind, the
# command line, the environment's names, exit codes, failures and the
# directory to start in, for real.
#   sh windows_launcher.sh WORK_DIR BUILD_DIR TOOLS_DIR VOSTC_MAKE VOSTC_RELOCATE
# BUILD_DIR holds vostc-base.exe and vostc.exe, and TOOLS_DIR probe.exe and
# spawn.exe, all made by the build (tests/cross/builds.cmake), or both are
# "none" where the cross compiler is missing.
# Wine passes non-ASCII arguments intact only under a UTF-8 locale, gives
# programs the search path as PATH whatever its Linux spelling, and keeps
# only the low byte of an exit code as its own status; so the tests run in
# C.UTF-8, and a small Windows program (spawn.exe) starts a launcher with
# an environment block of the test's choosing and records its whole exit
# code. Output goes to files: wine's background services hold inherited
# pipes open. scripts/test installs wine and the cross compiler; without
# them this test fails.
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 WORK_DIR BUILD_DIR TOOLS_DIR VOSTC_MAKE VOSTC_RELOCATE" >&2
  exit 2
fi
work=$1 build=$2 tools=$3 make=$4 relocate=$5

wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } ||
       command -v wine)
if [ "$build" = none ] || [ -z "$wine" ]; then
  echo "FAIL: the Windows tests need the mingw-w64 cross compilers and wine64" \
       "(Debian packages gcc-mingw-w64-x86-64-posix, g++-mingw-w64-x86-64-posix," \
       "wine and wine64, then build again; scripts/bootstrap installs them)"
  exit 1
fi

# fail, quiet and check.
. "$(dirname "$0")/../support/checks.sh"

mkdir -p "$work"
work=$(cd "$work" && pwd -P)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The Windows name of a Linux path: wine's drive Z: is the root.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# runw OUT ERR COMMAND...: runs a Windows program, its output in files.
runw() {
  out=$1 err=$2
  shift 2
  "$wine" "$@" <"$work/empty" >"$out" 2>"$err"
}

# check LABEL EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR ARGS...:
# runs a Windows program under wine and compares both outputs, byte for
# byte, and wine's exit status.
check() {
  label=$1 status_expected=$2 out_expected=$3 err_expected=$4
  shift 4
  before=$failures
  runw "$work/out" "$work/err" "$@"
  status=$?
  printf '%s' "$out_expected" >"$work/expected"
  printf '%s' "$err_expected" >"$work/expected_err"
  [ $status -eq "$status_expected" ] ||
    fail "$label: exit status $status, not $status_expected"
  cmp -s "$work/expected" "$work/out" ||
    { fail "$label: stdout differs (- expected, + got)"
      diff -u "$work/expected" "$work/out" | tail -n +3; }
  cmp -s "$work/expected_err" "$work/err" ||
    { fail "$label: stderr differs (- expected, + got)"
      diff -u "$work/expected_err" "$work/err" | tail -n +3; }
  [ $failures -eq $before ] && echo "ok: $label"
}

# spawn ENVFILE COMMANDLINE: runs a command line through spawn.exe, its
# output in $work/out and $work/err and its exit code in $work/code.
spawn() {
  rm -f "$work/code"
  runw "$work/out" "$work/err" "$tools/spawn.exe" "$1" "$(winpath "$work/code")" "$2"
  [ -f "$work/code" ] || { cat "$work/err"; fail "spawn.exe ran nothing: $2"; }
}

: >"$work/empty"
base=$build/vostc-base.exe
[ -f "$build/vostc.exe" ] || fail "the build made no vostc.exe"

# The first run makes the wine prefix, where the build has not made it
# (tests/cross/wine_prefix.sh).
quiet "starting wine" "$wine" "$tools/probe.exe"

# No C runtime of C++, nothing but the system's own libraries.
x86_64-w64-mingw32-objdump -p "$base" >"$work/pe" 2>&1 || fail "objdump $base"
grep -q 'file format pei-x86-64' "$work/pe" || fail "$base is not a PE32+ executable"
dlls=$(grep 'DLL Name:' "$work/pe" | awk '{print $3}' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail "$base imports $dlls"

tree=$work/tree
rm -rf "$tree"
mkdir -p "$tree/bin" "$tree/3/bin" "$tree/3/dir"
cp "$tools/probe.exe" "$tree/3/bin/probe.exe"
: >"$tree/3/bin/run.BAT"
cat >"$work/probe.manifest" <<'MANIFEST'
target @STORE@/bin/probe.exe
prefix PATH ; @STORE@/bin
set-default EDITOR vi
add-flag --store=@STORE@
append-flag last
MANIFEST
launcher=$tree/bin/probe.exe
quiet "vostc-make" "$make" --launcher "$base" -o "$launcher" "$work/probe.manifest"
store=$(winpath "$tree/3")

# The fallback: the store beside the launcher's directory, and the
# target's slashes after it.
check "where, as made" 0 "$store/bin/probe.exe
" "" "$launcher" ----where

# Reached through links, to the file and to its directory, it falls back
# on the store beside its real place.
mkdir -p "$tree/links"
ln -s "$launcher" "$tree/links/probe.exe"
ln -s "$tree/bin" "$tree/links/bin"
check "where, through a link" 0 "$store/bin/probe.exe
" "" "$tree/links/probe.exe" ----where
check "where, through a linked directory" 0 "$store/bin/probe.exe
" "" "$tree/links/bin/probe.exe" ----where

# Deeper than MAX_PATH (260): the system's record is read whole.
deep=$tree/$(printf '%0120d' 0)/$(printf '%0120d' 1)/$(printf '%060d' 2)
mkdir -p "$deep/bin"
cp "$launcher" "$deep/bin/probe.exe"
check "where, deeper than MAX_PATH" 0 "$(winpath "$deep")\\3/bin/probe.exe
" "" "$deep/bin/probe.exe" ----where

# Every argument as the target's C runtime splits it: wine builds the
# launcher's command line from these, the launcher the target's.
runw "$work/out" "$work/err" "$launcher" 'a b' '' 'x"y' 'a\b\' 'c\\' '"' \
  '"a\ b\"' "$(printf 'tab\there')" "$(printf 'caf\303\251 \342\202\254')" \
  '\\srv\share' ' ' '\' 'a"b c"\'
status=$?
grep '^argv:' "$work/out" >"$work/got"
printf '%s\n' "argv:0:$store/bin/probe.exe" "argv:1:--store=$store" \
  'argv:2:a b' 'argv:3:' 'argv:4:x"y' 'argv:5:a\b\' 'argv:6:c\\' 'argv:7:"' \
  'argv:8:"a\ b\"' "$(printf 'argv:9:tab\there')" \
  "$(printf 'argv:10:caf\303\251 \342\202\254')" 'argv:11:\\srv\share' \
  'argv:12: ' 'argv:13:\' 'argv:14:a"b c"\' 'argv:15:last' >"$work/expected"
if [ $status -eq 0 ] && cmp -s "$work/expected" "$work/got" && [ ! -s "$work/err" ]
then echo "ok: arguments"
else fail "arguments (status $status; - expected, + got)"
     diff -u "$work/expected" "$work/got" | tail -n +3; cat "$work/err"; fi

# Path, not PATH, in the caller's environment: the one variable changes
# and keeps its spelling. The drive directories pass untouched.
printf '=C:=C:\\x\n=D:=D:\\y z\nPath=C:\\windows\nSystemRoot=C:\\windows\n' >"$work/env"
spawn "$(winpath "$work/env")" "\"$(winpath "$launcher")\" q"
grep -E '^env:(=|Path=|PATH=|EDITOR=)' "$work/out" | sort >"$work/got"
printf '%s\n' "env:=C:=C:\\x" "env:=D:=D:\\y z" "env:EDITOR=vi" \
  "env:Path=$store/bin;C:\\windows" | sort >"$work/expected"
if cmp -s "$work/expected" "$work/got"; then echo "ok: Path and =C: entries"
else fail "Path and =C: entries"; diff -u "$work/expected" "$work/got"; fi

# Env mode lists the drive directories too, first, as the target gets them.
printf '=C:=C:\\x\nPath=C:\\windows\nSystemRoot=C:\\windows\n' >"$work/env"
spawn "$(winpath "$work/env")" "\"$(winpath "$launcher")\" ----env"
head -n 1 "$work/out" >"$work/got"
grep -E '^(Path|PATH|EDITOR)=' "$work/out" | sort >>"$work/got"
{ printf '%s\n' "=C:=C:\\x"
  printf '%s\n' "EDITOR=vi" "Path=$store/bin;C:\\windows" | sort; } >"$work/expected"
if cmp -s "$work/expected" "$work/got" && ! grep -q "$(printf '\r')" "$work/out"
then echo "ok: env mode"; else fail "env mode"; diff -u "$work/expected" "$work/got"; fi

# The target's exit code, all 32 bits of it.
for code in 0 1 2 255 1000 0xC0000005; do
  printf 'PROBE_EXIT=%s\nSystemRoot=C:\\windows\n' $code >"$work/env"
  spawn "$(winpath "$work/env")" "\"$(winpath "$launcher")\""
  expected=$(printf '%u' $code)
  got=$(tr -d '\r\n' <"$work/code" 2>/dev/null)
  if [ "$got" = "$expected" ]; then echo "ok: exit code $code"
  else fail "exit code $code: the launcher exited with $got"; fi
done

# Failures: one line, status 2.
quiet "vostc-make, missing target" "$make" --launcher "$base" \
  -o "$tree/bin/missing.exe" --target '@STORE@/bin/missing.exe'
qstore=$(printf '%s' "$store" | sed 's/\\/\\\\/g')
check "missing target" 2 "" \
  "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"execve\", \"$qstore/bin/missing.exe\")
" "$tree/bin/missing.exe"
quiet "vostc-make, batch target" "$make" --launcher "$base" \
  -o "$tree/bin/run.exe" --target '@STORE@/bin/run.BAT'
check "a .bat target is refused" 2 "" \
  "Fatal error: exception Sys_error(\"$qstore/bin/run.BAT: a .bat or .cmd target runs through the command interpreter, whose quoting cannot pass arguments safely; it is not started\")
" "$tree/bin/run.exe" x
quiet "vostc-make, chdir" "$make" --launcher "$base" \
  -o "$tree/bin/indir.exe" --target '@STORE@/bin/probe.exe' --chdir '@STORE@/dir'
runw "$work/out" "$work/err" "$tree/bin/indir.exe"
got=$(grep '^cwd:' "$work/out")
[ "$got" = "cwd:$store\\dir" ] && echo "ok: chdir" || fail "chdir: $got"
quiet "vostc-make, chdir nowhere" "$make" --launcher "$base" \
  -o "$tree/bin/nowhere.exe" --target '@STORE@/bin/probe.exe' --chdir '@STORE@/none'
check "chdir to a missing directory" 2 "" \
  "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"chdir\", \"$qstore/none\")
" "$tree/bin/nowhere.exe"

# Killed, the launcher takes its target with it (the job object); left
# alone, it waits for it.
PROBE_SLEEP_MS=6000 "$wine" "$launcher" <"$work/empty" >"$work/out" 2>"$work/err" &
pid=$!
tries=0
while ! grep -q '^cwd:' "$work/out" 2>/dev/null && [ $tries -lt 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
kill -9 $pid
wait $pid 2>/dev/null
sleep 9
if grep -q '^cwd:' "$work/out" && ! grep -q '^slept' "$work/out"
then echo "ok: a killed launcher ends its target"
else fail "a killed launcher ends its target"; cat "$work/out" "$work/err"; fi
PROBE_SLEEP_MS=1000 runw "$work/out" "$work/err" "$launcher"
grep -q '^slept' "$work/out" && echo "ok: the launcher waits for its target" ||
  fail "the launcher waits for its target"

# Relocated to a store on drive C:, with paths that go on with '\'.
cstore="$WINEPREFIX/drive_c/vostc store"
rm -rf "$cstore"
mkdir -p "$cstore/bin"
cp "$tools/probe.exe" "$cstore/bin/probe.exe"
relocated=$tree/bin/relocated.exe
quiet "vostc-make, relocated" "$make" --launcher "$base" -o "$relocated" \
  --target '@STORE@\bin\probe.exe' --prefix Path ';' '@STORE@\bin'
quiet "vostc-relocate to C:" "$relocate" "$relocated" 'C:\vostc store'
check "where, relocated to C:" 0 'C:\vostc store\bin\probe.exe
' "" "$relocated" ----where
runw "$work/out" "$work/err" "$relocated" x
grep -E '^(argv|env:PATH=C:)' "$work/out" | cut -d';' -f1 >"$work/got"
printf '%s\n' 'argv:0:C:\vostc store\bin\probe.exe' 'argv:1:x' \
  'env:PATH=C:\vostc store\bin' >"$work/expected"
if cmp -s "$work/expected" "$work/got"; then echo "ok: exec, relocated to C:"
else fail "exec, relocated to C:"; diff -u "$work/expected" "$work/got"; fi
"$relocate" --show "$relocated" >"$work/out" 2>&1
printf '%s\n' 'target @STORE@\bin\probe.exe' 'prefix Path ; @STORE@\bin' \
  '# store: C:\vostc store' >"$work/expected"
if cmp -s "$work/expected" "$work/out"; then echo "ok: --show"
else fail "--show"; diff -u "$work/expected" "$work/out"; fi
"$relocate" "$relocated" /opt/store >"$work/out" 2>&1
status=$?
printf '%s\n' "vostc-relocate: $relocated: a Windows launcher needs a Windows store such as C:\\store or \\\\server\\share\\store, not \"/opt/store\"" >"$work/expected"
if [ $status -eq 1 ] && cmp -s "$work/expected" "$work/out"
then echo "ok: a POSIX store is refused"
else fail "a POSIX store is refused (status $status)"; diff -u "$work/expected" "$work/out"; fi
# Cut just past its region: the sections after it name bytes that are gone.
region=$(grep -obUaP '\x7fVOSTC-MANIFEST' "$relocated" | cut -d: -f1)
cut=$((region + 16384 + 512))
head -c $cut "$relocated" >"$tree/bin/cut.exe"
"$relocate" "$tree/bin/cut.exe" 'C:\x' >"$work/out" 2>&1
status=$?
if [ $status -eq 1 ] && grep -q "cut.exe: cut short or damaged: .*past the end of the file ($cut bytes)" "$work/out"
then echo "ok: a launcher cut short is refused"
else fail "a launcher cut short is refused (status $status)"; cat "$work/out"; fi

# A target outside the store, spaces and all, as under C:\Program Files.
mkdir -p "$cstore/my dir"
cp "$tools/probe.exe" "$cstore/my dir/probe.exe"
quiet "vostc-make, a target with a space" "$make" --launcher "$base" \
  -o "$tree/bin/spaced.exe" --target 'C:\vostc store\my dir\probe.exe'
runw "$work/out" "$work/err" "$tree/bin/spaced.exe" x
grep '^argv' "$work/out" >"$work/got"
printf '%s\n' 'argv:0:C:\vostc store\my dir\probe.exe' 'argv:1:x' >"$work/expected"
if cmp -s "$work/expected" "$work/got"; then echo "ok: a target with a space"
else fail "a target with a space"; diff -u "$work/expected" "$work/got"; cat "$work/err"; fi

# Quoted, argument 0 may not end in '\', which the C runtime and
# CommandLineToArgvW would read two ways; it is refused as '"' is, by
# vostc-make, and by the launcher should its region say so all the same.
"$make" --launcher "$base" -o "$tree/bin/arg0.exe" \
  --target '@STORE@/bin/probe.exe' --argv0 'my prog\' >"$work/out" 2>&1
status=$?
if [ $status -eq 1 ] && grep -q "holds a blank and ends in" "$work/out" &&
   [ ! -e "$tree/bin/arg0.exe" ]
then echo "ok: vostc-make refuses argument 0 ending in a backslash"
else fail "vostc-make refuses argument 0 ending in a backslash (status $status)"
     cat "$work/out"; fi
quiet "vostc-make, argv0 my progX" "$make" --launcher "$base" \
  -o "$tree/bin/arg0.exe" --target '@STORE@/bin/probe.exe' --argv0 'my progX'
perl -pi -e 's/my progX/my prog\\/' "$tree/bin/arg0.exe"
check "argument 0 ending in a backslash" 2 "" \
  "Fatal error: exception Unix.Unix_error(Unix.EINVAL, \"execve\", \"my prog\\\\\")
" "$tree/bin/arg0.exe" x

# A store the caller could steer through '$' is refused, the file untouched.
cp "$relocated" "$work/before.exe"
"$relocate" "$relocated" 'Z:\w\store$X' >"$work/out" 2>&1
status=$?
if [ $status -eq 2 ] && grep -q "STORE holds '\\$'" "$work/out" &&
   cmp -s "$work/before.exe" "$relocated"
then echo "ok: a store holding '\$' is refused"
else fail "a store holding '\$' is refused (status $status)"; cat "$work/out"; fi

[ $failures -eq 0 ] || exit 1
rm -rf "$cstore"  "$tree" "$work/before.exe" "$work/out" "$work/err" "$work/expected" "$work/expected_err" \
       "$work/log" "$work/pe" "$work/got" "$work/env" "$work/code"
