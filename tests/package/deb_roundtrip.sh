#!/bin/sh
# Makes the Debian package of the build with cpack, runs lintian on it,
# installs it with dpkg into a root of its own, moves that root elsewhere,
# and uses the tools from there: a launcher for every target shipped, made
# from the example manifests and run (Linux ones natively or under
# qemu-user, Windows ones under wine, others only checked by --show), and
# one made, relocated and run in full. The package must hold all that the
# tools need, and vostc-make must find the launchers it copies relative to
# itself.
#   sh deb_roundtrip.sh CPACK CPACK_CONFIG WORK_DIR PROBE 'TARGET...'
# Exits 77 (skipped) where dpkg is missing, as off Debian.
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 CPACK CPACK_CONFIG WORK_DIR PROBE 'TARGET...'" >&2
  exit 2
fi
cpack=$1 config=$2 work=$3 probe=$4 targets=$5

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: dpkg-deb not found (Debian package dpkg)"
  exit 77
fi
if ! command -v lintian >/dev/null 2>&1; then
  echo "FAIL: lintian not found (Debian package lintian; scripts/bootstrap installs it)"
  exit 1
fi

# fail, quiet and check.
. "$(dirname "$0")/../support/checks.sh"

rm -rf "$work"
mkdir -p "$work"
# Launchers find themselves by their real paths: so must the expected output.
work=$(cd "$work" && pwd -P)

# The test preset's build installs without building first
# (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY): its tests run once it is built, and
# cpack would otherwise run every build step again, the nested ones too.
quiet "cpack -G DEB" "$cpack" -G DEB --config "$config" -B "$work/package"
set -- "$work"/package/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: not one .deb in $work/package: $*"; exit 1; }
deb=$1

# Every error fails; every warning left is one fixed or overridden with its
# reason in packaging/debian/lintian-overrides.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ $status -eq 0 ] || fail "lintian: exit status $status"

# dpkg installs it into a root with an empty database of its own; what it
# depends on is the system's, outside that root.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
quiet "dpkg -i" dpkg --root="$root" --force-not-root --force-depends \
  --force-script-chrootless -i "$deb"

expected_files="usr/bin/vostc-make
usr/bin/vostc-relocate
usr/libexec/vostc/vostc
usr/share/doc/vostc/changelog.gz
usr/share/doc/vostc/copyright
usr/share/doc/vostc/examples/hello-windows.manifest
usr/share/doc/vostc/examples/hello.manifest
usr/share/lintian/overrides/vostc
usr/share/man/man1/vostc-make.1.gz
usr/share/man/man1/vostc-relocate.1.gz
usr/share/man/man5/vostc-manifest.5.gz
"
for t in $targets; do
  case $t in
    windows-*) expected_files="${expected_files}usr/libexec/vostc/$t/vostc-base.exe
" ;;
    *) expected_files="${expected_files}usr/libexec/vostc/$t/vostc-base
" ;;
  esac
done
check "the package's files" "$(printf '%s' "$expected_files" | LC_ALL=C sort)
" sh -c 'cd "$1" && find usr ! -type d | LC_ALL=C sort' sh "$root"

# The tools run from a tree moved after it was installed.
mv "$root" "$work/moved"
usr=$work/moved/usr
tools=$usr/bin

check "the default launcher carries the default manifest" \
  "target @STORE@/i/vost-ecbbc26e/bin/vostc.exe
" sh -c '"$1" --show "$2" | grep -x "target .*"' sh \
  "$tools/vostc-relocate" "$usr/libexec/vostc/vostc"

listed=""
for t in $targets; do
  case $t in windows-*) file=vostc-base.exe ;; *) file=vostc-base ;; esac
  listed="$listed$t $usr/libexec/vostc/$t/$file
"
done
host=$("$tools/vostc-make" --list-targets | sed -n 's/ .* (default)$//p')
check "vostc-make --list-targets" "$(printf '%s' "$listed" | LC_ALL=C sort |
  sed "s|^$host .*|& (default)|")
" "$tools/vostc-make" --list-targets

# A launcher for every target, from the example manifest written for its
# kind of system, which --strict finds nothing to warn of.
examples=$usr/share/doc/vostc/examples
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || command -v wine)
: >"$work/empty"
for t in $targets; do
  tree=$work/$t
  mkdir -p "$tree/bin"
  case $t in
    windows-*)
      quiet "vostc-make --for $t" "$tools/vostc-make" --strict --for "$t" \
        -d "$tree/bin" "$examples/hello-windows.manifest"
      # Wine's services hold inherited pipes open: its output goes to files.
      "$wine" "$tree/bin/hello.exe" ----where <"$work/empty" >"$work/out" 2>"$work/err"
      printf 'Z:%s\\3\\hello\\bin\\hello.exe\n' "$(printf '%s' "$tree" | tr / '\\')" \
        >"$work/expected"
      if cmp -s "$work/out" "$work/expected"; then
        echo "ok: $t: where, under wine"
      else
        fail "$t: where, under wine"
        cat "$work/out" "$work/err"
      fi ;;
    *)
      quiet "vostc-make --for $t" "$tools/vostc-make" --strict --for "$t" \
        -o "$tree/bin/hello" "$examples/hello.manifest"
      case $t in
        "$host") run= ;;
        linux-aarch64) run=qemu-aarch64 ;;
        *) run=none ;;
      esac
      if [ "$run" = none ]; then
        check "$t: the launcher's layout" "target @STORE@/hello/bin/hello
" sh -c '"$1" --show "$2" | grep -x "target .*"' sh "$tools/vostc-relocate" \
          "$tree/bin/hello"
      else
        check "$t: where" "$tree/3/hello/bin/hello
" $run "$tree/bin/hello" ----where
      fi ;;
  esac
done

# The host's launcher made, relocated and run in full.
tree=$work/tree
mkdir -p "$tree/bin" "$tree/3/pkg"
cp "$probe" "$tree/3/pkg/probe"
quiet "vostc-make, its default launcher" "$tools/vostc-make" -o "$tree/bin/hello" \
  --target @STORE@/pkg/probe --set GREETING 'hello from the package' \
  --add-flag --store=@STORE@
check "exec, as made" "argv:0:$tree/3/pkg/probe
argv:1:--store=$tree/3
argv:2:a b
env:GREETING=hello from the package
" env -i "$tree/bin/hello" 'a b'

store="$work/the store"
mkdir -p "$store/pkg"
cp "$probe" "$store/pkg/probe"
check "vostc-relocate" "$tree/bin/hello: 2 slots relocated to $store
" "$tools/vostc-relocate" "$tree/bin" "$store"
check "exec, relocated" "argv:0:$store/pkg/probe
argv:1:--store=$store
env:GREETING=hello from the package
" env -i "$tree/bin/hello"

# Wine's server outlives the programs it ran by a few seconds and writes
# into its prefix as it stops: it is stopped, and waited for, first.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null

[ $failures -eq 0 ] || exit 1
rm -rf "$work"
