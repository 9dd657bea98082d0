// What the Windows C library's headers do differently, evened out for the
// launcher's code, which the build includes this into.
#pragma once

#include <errno.h>
#include <stdlib.h>

// The headers make `environ` a macro, which would rename the launcher's own
// members of that name.
#undef environ

// The error names the fatal report knows that the Windows C library does
// not define, each given a number of its own so that the table of names
// stays one entry per number. No Windows call reports them.

#ifndef EDQUOT
#define EDQUOT 1001
#endif
#ifndef EHOSTDOWN
#define EHOSTDOWN 1002
#endif
#ifndef ESHUTDOWN
#define ESHUTDOWN 1003
#endif
#ifndef ETOOMANYREFS
#define ETOOMANYREFS 1004
#endif
#ifndef EPFNOSUPPORT
#define EPFNOSUPPORT 1005
#endif
#ifndef ESOCKTNOSUPPORT
#define ESOCKTNOSUPPORT 1006
#endif
