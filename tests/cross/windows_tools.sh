#!/bin/sh
# The tools built for Windows, as the Windows zip holds them, run under
# wine on a tree under C:\: its listing, then a table of make, relocate,
# --show and --check cases, refusals among them, then a relocation of a
# launcher while it runs.
#   sh windows_tools.sh WORK_DIR ZIP PROBE_EXE PREFIX
# ZIP and PROBE_EXE are made by the build (tests/cross/builds.cmake), or
# "none" where the cross compiler is missing; PREFIX is the wine prefix the
# build made, which the Windows launcher's test shares (never at once:
# CTest's resource lock). The table's cases run as one batch file, in one
# start of wine, which costs a second where each of its own would cost one.
# Output goes to files: wine's background services hold inherited pipes.
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 WORK_DIR ZIP PROBE_EXE PREFIX" >&2
  exit 2
fi
work=$1 zip=$2 probe=$3 prefix=$4

wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } ||
       command -v wine)
if [ "$zip" = none ] || [ -z "$wine" ] || ! command -v unzip >/dev/null; then
  echo "FAIL: the Windows tools' test needs the mingw-w64 cross compilers, wine64" \
       "and unzip (scripts/bootstrap installs them; then build again)"
  exit 1
fi

# fail and quiet.
. "$(dirname "$0")/../support/checks.sh"

mkdir -p "$work" "$prefix"
work=$(cd "$work" && pwd -P)
prefix=$(cd "$prefix" && pwd -P)
zip=$(cd "$(dirname "$zip")" && pwd -P)/$(basename "$zip")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
: >"$work/empty"

# The zip holds these files and no other, under its one top directory.
version_dir=$(basename "$zip" .zip)
unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$version_dir/||" | sort >"$work/listing"
for required in bin/vostc-make.exe bin/vostc-relocate.exe \
    libexec/vostc/windows-x86_64/vostc-base.exe LICENSE README.md \
    docs/windows.md docs/manifest.md docs/examples/hello-windows.manifest; do
  grep -qx "$required" "$work/listing" || fail "the zip holds no $required"
done
if grep -v -e '^bin/vostc-make.exe$' -e '^bin/vostc-relocate.exe$' \
     -e '^libexec/vostc/windows-x86_64/vostc-base.exe$' -e '^LICENSE$' \
     -e '^README.md$' -e '^docs/[a-z-]*\.md$' -e '^docs/examples/[a-z-]*\.manifest$' \
     "$work/listing" >"$work/extra"; then
  fail "the zip holds more than the tools, the launcher, the licence and the docs:"
  cat "$work/extra"
fi
for exe in bin/vostc-make.exe bin/vostc-relocate.exe; do
  unzip -p "$zip" "$version_dir/$exe" >"$work/exe"
  x86_64-w64-mingw32-objdump -p "$work/exe" >"$work/pe" 2>&1 || fail "objdump $exe"
  dlls=$(grep 'DLL Name:' "$work/pe" | awk '{print $3}' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll ntdll.dll shell32.dll " ] ||
    fail "$exe imports $dlls, not only the system's DLLs"
done
[ $failures -eq 0 ] && echo "ok: the zip's contents"

# The tree, as an installer lays it out: the tools unpacked from the zip,
# a package whose store holds the program, a store it moves to.
c=$WINEPREFIX/drive_c
v=$c/vt
rm -rf "$v"
mkdir -p "$v/out" "$v/R/bin" "$v/R/3/bin" "$v/Program Files/pkg/bin" "$v/L/.vostc-lock" \
  "$v/D" "$v/$(printf 'caf\303\251')/bin"
(cd "$v" && unzip -q "$zip") || fail "unzip $zip"
mv "$v/$version_dir" "$v/tools"
cp "$probe" "$v/R/3/bin/probe.exe"
cp "$probe" "$v/Program Files/pkg/bin/probe.exe"
cp "$probe" "$v/$(printf 'caf\303\251')/bin/probe.exe"
printf '%s\n' 'name tool' 'target @STORE@\bin\probe.exe' \
  'prefix Path ; @STORE@\bin' >"$v/tool.manifest"
make='C:\vt\tools\bin\vostc-make.exe'
relocate='C:\vt\tools\bin\vostc-relocate.exe'

# add LABEL STATUS STDOUT STDERR COMMAND_LINE: a case of the table, its
# command line as the batch file says it; stdout and stderr are compared
# byte for byte, and the exit status.
n=0
printf '@echo off\r\n' >"$v/cases.bat"
add() {
  n=$((n + 1))
  printf '%s\n' "$1" >"$work/label.$n"
  printf '%s\n' "$2" >"$work/status.$n"
  printf '%s' "$3" >"$work/out.$n"
  printf '%s' "$4" >"$work/err.$n"
  printf '%s >C:\\vt\\out\\%s.out 2>C:\\vt\\out\\%s.err\r\necho %%ERRORLEVEL%% >C:\\vt\\out\\%s.status\r\n' \
    "$5" $n $n $n >>"$v/cases.bat"
}

add "--list-targets, from the zip's layout" 0 'windows-x86_64 C:\vt\tools\libexec\vostc\windows-x86_64\vostc-base.exe (default)
' '' "$make --list-targets"
add "make, the zip's base launcher" 0 '' '' \
  "$make -o C:\\vt\\R\\bin\\tool.exe C:\\vt\\tool.manifest"
add "make --strict refuses a POSIX store for a PE launcher" 1 '' \
  'vostc-make: --target: @STORE@/ goes on as the other system'"'"'s paths do, but this is a Windows launcher; write @STORE@\
' "$make --strict -o C:\\vt\\R\\bin\\bad.exe --target @STORE@/bin/probe.exe"
add "--show, unrelocated" 0 'target @STORE@\bin\probe.exe
prefix Path ; @STORE@\bin
# store: none; falls back on ..\3 beside the launcher
' '' "$relocate --show C:\\vt\\R\\bin\\tool.exe"
add "--check, on its fallback" 0 'C:\vt\R\bin\tool.exe: note: not relocated; it falls back on the store C:\vt\R\3 (..\3 beside its own file), which exists
1 launcher checked, no problem found (1 note)
' '' "$relocate --check C:\\vt\\R\\bin"
add "the launcher runs from its fallback" 0 'C:\vt\R\3\bin\probe.exe
' '' "C:\\vt\\R\\bin\\tool.exe ----where"
add "relocate refuses a POSIX store" 1 '' \
  'vostc-relocate: C:\vt\R\bin\tool.exe: a Windows launcher needs a Windows store such as C:\store or \\server\share\store, not "/opt/store"
' "$relocate C:\\vt\\R\\bin\\tool.exe /opt/store"
add "relocate refuses a relative store" 2 '' \
  'vostc-relocate: STORE must be an absolute path, not "pkg"
' "$relocate C:\\vt\\R\\bin\\tool.exe pkg"
add "relocate, a directory, to a store with a space" 0 'C:\vt\R\bin\tool.exe: 2 slots relocated to C:\vt\Program Files\pkg
' '' "$relocate C:\\vt\\R\\bin \"C:\\vt\\Program Files\\pkg\""
add "--show, relocated" 0 'target @STORE@\bin\probe.exe
prefix Path ; @STORE@\bin
# store: C:\vt\Program Files\pkg
' '' "$relocate --show C:\\vt\\R\\bin\\tool.exe"
add "--check, relocated" 0 '1 launcher checked, no problem found
' '' "$relocate --check C:\\vt\\R\\bin\\tool.exe"
add "the launcher runs from its store" 0 'C:\vt\Program Files\pkg\bin\probe.exe
' '' "C:\\vt\\R\\bin\\tool.exe ----where"
add "relocate again to the same store" 0 'C:\vt\R\bin\tool.exe: 2 slots already hold C:\vt\Program Files\pkg; nothing written
' '' "$relocate C:\\vt\\R\\bin\\tool.exe \"C:\\vt\\Program Files\\pkg\""
add "relocate to a store not installed" 0 'C:\vt\R\bin\tool.exe: 2 slots relocated from C:\vt\Program Files\pkg to C:\vt\gone
' '' "$relocate C:\\vt\\R\\bin\\tool.exe C:\\vt\\gone"
add "--check finds the store missing" 1 'C:\vt\R\bin\tool.exe: its store C:\vt\gone does not exist; install the store there, or relocate the launcher to where it is: vostc-relocate C:\vt\R\bin\tool.exe STORE
' '' "$relocate --check C:\\vt\\R\\bin\\tool.exe"
add "back to the store" 0 'C:\vt\R\bin\tool.exe: 2 slots relocated from C:\vt\gone to C:\vt\Program Files\pkg
' '' "$relocate C:\\vt\\R\\bin\\tool.exe \"C:\\vt\\Program Files\\pkg\""
add "make a second launcher" 0 '' '' \
  "$make -o C:\\vt\\R\\bin\\idle.exe --target @STORE@\\bin\\probe.exe"
add "relocate it" 0 'C:\vt\R\bin\idle.exe: 1 slot relocated to C:\vt\Program Files\pkg
' '' "$relocate C:\\vt\\R\\bin\\idle.exe \"C:\\vt\\Program Files\\pkg\""
printf 'mkdir C:\\vt\\RO\r\ncopy C:\\vt\\R\\bin\\idle.exe C:\\vt\\RO\\ro.exe >nul\r\nattrib +r C:\\vt\\RO\\ro.exe\r\n' \
  >>"$v/cases.bat"
add "a read-only launcher is refused, not made writable" 1 '' \
  'vostc-relocate: cannot replace "C:\vt\RO\ro.exe": its mode 0555 cannot be kept (its replacement got 0755)
' "$relocate C:\\vt\\RO\\ro.exe C:\\vt\\elsewhere"
add "make -d, a directory of launchers" 0 '' '' \
  "$make -d C:\\vt\\D C:\\vt\\tool.manifest"
add "make into a directory whose lock is no file" 1 '' \
  'vostc-make: C:\vt\L\tool.exe: cannot write: cannot lock "C:\vt\L": "C:\vt\L\.vostc-lock" is not a plain file of its own (a link, or another name of some file); remove it
' "$make -o C:\\vt\\L\\tool.exe C:\\vt\\tool.manifest"

printf 'exit /b 0\r\n' >>"$v/cases.bat"
quiet "the table's batch file under wine" "$wine" cmd /c 'C:\vt\cases.bat' <"$work/empty"
i=1
while [ $i -le $n ]; do
  label=$(cat "$work/label.$i")
  before=$failures
  status=$(tr -d ' \r\n' <"$v/out/$i.status" 2>/dev/null)
  [ "$status" = "$(cat "$work/status.$i")" ] ||
    fail "$label: exit status $status, not $(cat "$work/status.$i")"
  for stream in out err; do
    cmp -s "$work/$stream.$i" "$v/out/$i.$stream" ||
      { fail "$label: std$stream differs (- expected, + got)"
        diff -u "$work/$stream.$i" "$v/out/$i.$stream" | tail -n +3; }
  done
  [ $failures -eq $before ] && echo "ok: $label"
  i=$((i + 1))
done
[ -e "$v/R/bin/bad.exe" ] && fail "--strict wrote bad.exe all the same"
[ -e "$v/L/tool.exe" ] && fail "a refused lock let vostc-make write"
[ "$(ls -A "$v/D")" = tool.exe ] || fail "make -d wrote $(ls -A "$v/D"), not tool.exe"
cmp -s "$v/R/bin/idle.exe" "$v/RO/ro.exe" || fail "the read-only launcher changed"
[ "$(ls -A "$v/RO")" = ro.exe ] || fail "files left beside the read-only launcher"
chmod u+w "$v/RO/ro.exe"
# Nothing of the tools' own is left beside the launchers.
left=$(ls -A "$v/R/bin" | tr '\n' ' ')
[ "$left" = "idle.exe tool.exe " ] && echo "ok: no lock or staged file left" ||
  fail "files left in R\\bin: $left"

# A store whose name is not ASCII: the tools take the command line as
# UTF-16 and print it as UTF-8, and look at the store by that name; and
# tools unpacked where a name is not ASCII find their base launcher.
cafe=$(printf 'C:\\vt\\caf\303\251')
cp -R "$v/tools" "$v/$(printf 't\303\270ols')"
for step in relocate check where list-targets; do
  case $step in
    list-targets) set -- "C:\\vt\\t$(printf '\303\270')ols\\bin\\vostc-make.exe" --list-targets
                  expected="windows-x86_64 C:\\vt\\t$(printf '\303\270')ols\\libexec\\vostc\\windows-x86_64\\vostc-base.exe (default)" ;;
    relocate) set -- "$relocate" 'C:\vt\R\bin\idle.exe' "$cafe"
               expected="C:\\vt\\R\\bin\\idle.exe: 1 slot relocated from C:\\vt\\Program Files\\pkg to $cafe" ;;
    check) set -- "$relocate" --check 'C:\vt\R\bin\idle.exe'
           expected='1 launcher checked, no problem found' ;;
    where) set -- 'C:\vt\R\bin\idle.exe' ----where
           expected="$cafe\\bin\\probe.exe" ;;
  esac
  "$wine" "$@" <"$work/empty" >"$work/out" 2>"$work/err"
  status=$?
  printf '%s\n' "$expected" >"$work/expected"
  if [ $status -eq 0 ] && cmp -s "$work/expected" "$work/out" && [ ! -s "$work/err" ]
  then echo "ok: names not in ASCII: $step"
  else fail "names not in ASCII: $step (status $status)"
       diff -u "$work/expected" "$work/out"; cat "$work/err"; fi
done

# Two runs relocating one directory at once: each waits for the other's
# lock, and neither is refused for the moment the other has a launcher
# open, which on Windows keeps a file from being replaced.
mkdir -p "$v/C"
for i in 1 2 3 4 5; do cp "$v/R/bin/idle.exe" "$v/C/l$i.exe"; done
relocations() {
  for k in 1 2 3 4; do
    "$wine" "$relocate" 'C:\vt\C' "C:\\vt\\s$1$k" <"$work/empty" >>"$work/$1.out" 2>&1 ||
      echo "refused: run $1, $k" >>"$work/$1.out"
  done
}
: >"$work/a.out"
: >"$work/b.out"
relocations a & a=$!
relocations b
wait $a
reports=$(cat "$work/a.out" "$work/b.out" | grep -c ': 1 slot relocated ')
others=$(cat "$work/a.out" "$work/b.out" | grep -v ': 1 slot relocated ' | grep -v 'is locked by another run; waiting')
left=$(ls -A "$v/C" | tr '\n' ' ')
if [ "$reports" -eq 40 ] && [ -z "$others" ] &&
   [ "$left" = "l1.exe l2.exe l3.exe l4.exe l5.exe " ]
then echo "ok: two runs at once in one directory"
else fail "two runs at once in one directory ($reports of 40 relocated; left: $left)"
     cat "$work/a.out" "$work/b.out"; fi

# A running launcher's file: Windows replaces no file in use, so its
# relocation is refused, names the file, and leaves it as it was, with
# nothing left beside it; the directory's other launcher is relocated.
cp "$v/R/bin/tool.exe" "$work/before.exe"
PROBE_SLEEP_MS=4000 "$wine" 'C:\vt\R\bin\tool.exe' <"$work/empty" >"$work/run.out" 2>&1 &
pid=$!
tries=0
while ! grep -q '^cwd:' "$work/run.out" 2>/dev/null && [ $tries -lt 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
"$wine" "$relocate" 'C:\vt\R\bin' 'C:\vt\elsewhere' \
  <"$work/empty" >"$work/out" 2>"$work/err"
status=$?
running=no
grep -q '^slept' "$work/run.out" || running=yes
wait $pid
printf '%s\n' 'vostc-relocate: cannot replace "C:\vt\R\bin\tool.exe": it is in use, most likely running, and Windows replaces no file in use; end what runs it, then try again' >"$work/expected"
printf '%s\n' "C:\\vt\\R\\bin\\idle.exe: 1 slot relocated from $cafe to C:\\vt\\elsewhere" >"$work/expected_out"
left=$(ls -A "$v/R/bin" | tr '\n' ' ')
if [ $status -eq 1 ] && [ $running = yes ] && cmp -s "$work/expected" "$work/err" &&
   cmp -s "$work/expected_out" "$work/out" &&
   cmp -s "$work/before.exe" "$v/R/bin/tool.exe" && [ "$left" = "idle.exe tool.exe " ]
then echo "ok: a running launcher is not replaced, the one beside it is"
else fail "a running launcher is not replaced, the one beside it is (status $status, running: $running, left: $left)"
     diff -u "$work/expected" "$work/err"; diff -u "$work/expected_out" "$work/out"; fi
quiet "relocate once it has ended" "$wine" "$relocate" 'C:\vt\R\bin\tool.exe' \
  'C:\vt\elsewhere' <"$work/empty"

[ $failures -eq 0 ] || exit 1
rm -rf "$v" "$work"
