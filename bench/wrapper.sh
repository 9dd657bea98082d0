#!/bin/sh
# The same launch as a packager usually writes it in the shell.
here=$(dirname "$(readlink -f "$0")")
pkg=$(dirname "$here")/3/i/vost-ecbbc26e
export CAML_LD_LIBRARY_PATH="$pkg/stublibs:$pkg/lib/stublibs:$CAML_LD_LIBRARY_PATH"
export OCAMLPATH="$pkg/lib:$OCAMLPATH"
export MAN_PATH="$pkg/man:$MAN_PATH"
export PATH="$pkg/bin:$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"
export SHELL="env -i /bin/bash --norc --noprofile"
exec "$pkg/bin/vostc.exe" "$@"
