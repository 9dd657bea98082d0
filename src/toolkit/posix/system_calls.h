// The system calls of the tools, as the POSIX systems give them; the build
// puts this directory or windows/ on the include path, and the tools'
// units include "system_calls.h" and nothing of the system's directly.
// What is not a POSIX call is declared in toolkit/system_host.h.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include "toolkit/system_host.h"
