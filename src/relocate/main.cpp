/*
 * Runs run_command under guarded_main; what it returns is the exit status.
 */
#include "relocate/command.h"
#include "toolkit/main_guard.h"

int main(int argc, char** argv) {
  return vostc::toolkit::guarded_main("vostc-relocate", argc, argv,
                                      vostc::relocate::run_command);
}
