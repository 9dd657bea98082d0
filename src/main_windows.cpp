#include "launcher/process_windows.h"

// The wide entry point: the C runtime splits the command line as every
// program's runtime does, and nothing is lost to a code page.
extern "C" int wmain(int argc, wchar_t** argv) { vostc::run_windows(argc, argv); }
