// The command line of a Windows process: one string that the started
// program splits into its arguments itself. Built so that the C runtime's
// split (and CommandLineToArgvW's) gives back each argument exactly.
#pragma once

#include "base/array.h"
#include "base/bytes.h"
#include "base/slice.h"

namespace vostc {

// True when `arg0` can stand first on a command line: CommandLineToArgvW
// takes argument 0 up to the next quote, with no escapes, so it may hold no
// '"'; and where it is quoted (it holds a blank) it may not end in '\',
// which a C runtime would read as escaping the closing quote.
//   C:\a b\p.exe => true;  a"b => false;  my prog\ => false;  prog\ => true
bool fits_argument0(Bytes arg0);

// The arguments joined by spaces, argument 0 first, each quoted where it
// must be. In the run's arena, NUL-terminated. `argv` must not be empty,
// and argv[0] must fit (fits_argument0).
//   {prog, a b}      => prog "a b"
//   {prog, ""}       => prog ""
//   {C:\a b\p, x"y}  => "C:\a b\p" "x\"y"
//   {prog, a\b\, c\} => prog a\b\ c\ ; {prog, "a\ b\"} => prog "\"a\ b\\"
Bytes build_command_line(Slice<Bytes> argv);

}  // namespace vostc
