/* What any launcher built on musl pays before its own work: the C
   library's start and then one execve of a path fixed when it is built,
   with the arguments and environment the process was given. With
   VOSTC_STUB_READS it also makes the two reads of the system that a
   launcher's start-up must make: its working directory and its own path.
   Beside the libc-free stub, it splits what a launch through vostc adds
   into what the C library and those reads cost, and the rest. It exits
   with status 127 if the execve fails, 126 if a read does. */
#include <unistd.h>

#ifndef VOSTC_STUB_TARGET
#error "build with -DVOSTC_STUB_TARGET=\"/absolute/path/of/the/target\""
#endif

extern char** environ;

#ifdef VOSTC_STUB_READS
static char path[4096];
#endif

int main(int argc, char** argv) {
  (void)argc;
#ifdef VOSTC_STUB_READS
  if (getcwd(path, sizeof path) == 0 ||
      readlink("/proc/self/exe", path, sizeof path) < 0)
    return 126;
#endif
  execve(VOSTC_STUB_TARGET, argv, environ);
  return 127;
}
