/*
 * The POSIX entry point passes the arguments and the process environment straight to run.
 */
#include "launcher/launcher.h"

extern char** environ;

int main(int argc, char** argv) { vostc::run(argc, argv, environ); }
