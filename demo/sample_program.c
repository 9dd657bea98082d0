/* A stand-in for a packaged program: says how it was started. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  static const char* const names[] = {"CAML_LD_LIBRARY_PATH", "OCAMLPATH",
                                      "MAN_PATH", "PATH", "SHELL"};
  printf("sample program started as %s\n", argv[0]);
  for (int i = 1; i < argc; ++i) printf("  argument %d: %s\n", i, argv[i]);
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    const char* value = getenv(names[i]);
    printf("  %s=%s\n", names[i], value ? value : "(unset)");
  }
  return 0;
}
