/*
 * Hands the command line to run_make under toolkit::guarded_main, named vostc-make.
 */
#include "make/command.h"
#include "toolkit/main_guard.h"

int main(int argc, char** argv) {
  return vostc::toolkit::guarded_main("vostc-make", argc, argv, vostc::make::run_make);
}
