#!/bin/sh
# How many bytes of stack a launch takes, below the stack pointer the
# kernel hands over: each program runs under gdb to its exit or its execve,
# and the lowest byte written in the stack's mapping is read off (pages the
# process never touched are zero). A static C program that prints a line is
# the reference. Where a mount namespace can be made (as root), the launcher
# is measured without /proc too, where it follows the links on its way
# itself: through 38 links that each name the one before, A_i ->
# A_{i-1}/../bin.
#   bench/stack_use.sh LAUNCHER [REFERENCE]
set -eu
launcher=$1
reference=${2-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/R/bin"
cp "$launcher" "$work/R/bin/vostc"
cat > "$work/stack.gdb" <<'GDB'
set pagination off
set confirm off
starti
set $sp0 = $rsp
catch syscall exit_group execve
continue
python
import gdb
sp0 = int(gdb.parse_and_eval("$sp0"))
low = None
for line in gdb.execute("info proc mappings", to_string=True).splitlines():
    if "[stack]" in line:
        low = int(line.split()[0], 16)
memory = bytes(gdb.selected_inferior().read_memory(low, sp0 - low))
first = next((i for i, b in enumerate(memory) if b != 0), len(memory))
print("stack bytes:", sp0 - (low + first))
end
kill
quit
GDB
used() {
  env -i A=1 gdb -q -batch -x "$work/stack.gdb" --args "$@" 2>/dev/null |
    sed -n 's/^stack bytes: //p'
}
if [ -z "$reference" ]; then
  printf '#include <stdio.h>\nint main(void) { puts("hi"); return 0; }\n' \
    > "$work/hello.c"
  if command -v musl-gcc >/dev/null; then
    musl-gcc -static -Os "$work/hello.c" -o "$work/hello"
  else
    cc -static -Os "$work/hello.c" -o "$work/hello"
  fi
  reference=$work/hello
fi
printf '%-28s %s\n' "program" "stack bytes"
printf '%-28s %s\n' "static C hello" "$(used "$reference")"
launcher=$work/R/bin/vostc
printf '%-28s %s\n' "vostc ----where" "$(used "$launcher" ----where)"
printf '%-28s %s\n' "vostc ----env" "$(used "$launcher" ----env)"
printf '%-28s %s\n' "vostc x, no target (report)" "$(used "$launcher" x)"
# Up to the execve of a target that is there.
mkdir -p "$work/R/3/i/vost-ecbbc26e/bin"
cp "$reference" "$work/R/3/i/vost-ecbbc26e/bin/vostc.exe"
printf '%-28s %s\n' "vostc x, to its execve" "$(used "$launcher" x)"
# Without /proc: a helper makes a mount namespace with an empty /proc and
# executes the launcher with argument 0 at the end of the chain; gdb stops
# at that exec and measures from there.
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  printf '%-28s %s\n' "vostc ----where, no /proc" "(needs a mount namespace)"
  exit 0
fi
cat > "$work/hideexec.c" <<'C'
#define _GNU_SOURCE
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <unistd.h>
extern char** environ;
/* hideexec ARG0 PROGRAM [ARGS...] */
int main(int argc, char** argv) {
  if (argc < 3 || unshare(CLONE_NEWNS) != 0 ||
      mount(0, "/", 0, MS_REC | MS_PRIVATE, 0) != 0 ||
      mount("none", "/proc", "tmpfs", 0, 0) != 0)
    return 125;
  char* program = argv[2];
  argv[2] = argv[1];
  execve(program, argv + 2, environ);
  return 127;
}
C
cc -O2 "$work/hideexec.c" -o "$work/hideexec"
mkdir "$work/R/A_0"
i=1
while [ $i -le 38 ]; do
  ln -s "A_$((i - 1))/../bin" "$work/R/A_$i"
  i=$((i + 1))
done
sed -e 's/^starti$/set follow-exec-mode same\ncatch exec\nrun/' \
    -e 's/^continue$/continue\ncontinue/' "$work/stack.gdb" > "$work/exec.gdb"
used_without_proc() {
  env -i A=1 gdb -q -batch -x "$work/exec.gdb" --args "$work/hideexec" "$@" \
    2>/dev/null | sed -n 's/^stack bytes: //p'
}
printf '%-28s %s\n' "vostc ----where, no /proc" \
  "$(used_without_proc "$work/R/bin/vostc" "$launcher" ----where)"
printf '%-28s %s\n' "  and 38 links" \
  "$(used_without_proc "$work/R/A_38/vostc" "$launcher" ----where)"
