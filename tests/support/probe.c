/* Prints how it was started: "argv:I:ARG" for each argument, then
   "env:ENTRY" for each environment entry, in order. */
#include <stdio.h>

extern char** environ;

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) printf("argv:%d:%s\n", i, argv[i]);
  for (char** e = environ; *e != NULL; ++e) printf("env:%s\n", *e);
  return 0;
}
