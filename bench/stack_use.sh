#!/bin/sh
# How many bytes of stack a launch takes, below the stack pointer the
# kernel hands over: each program runs under gdb to its exit or its execve,
# and the lowest byte written in the stack's mapping is read off (pages the
# process never touched are zero). A static C program that prints a line is
# the reference.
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
