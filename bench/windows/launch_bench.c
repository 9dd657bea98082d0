/* Times launches on Windows from inside the system (under wine, starting a
 * process from Linux costs far more than the process): each round starts
 * each candidate once and waits for it, in an order drawn anew for each
 * round from a fixed seed (a launch right after a heavy one pays for part
 * of its teardown, so no candidate may always follow the same one), and
 * the medians are compared. VOSTC_AGAIN is a second copy of VOSTC: how far
 * apart the two come out is the resolution of the run.
 *   launch_bench.exe ROUNDS TARGET VOSTC STUB VOSTC_AGAIN
 * Prints the table to standard output. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

enum { kCandidates = 4 };

/* xorshift64: the same draws in every run. */
static uint64_t draw_state = 20261215;
static uint64_t draw(void) {
  draw_state ^= draw_state << 13;
  draw_state ^= draw_state >> 7;
  draw_state ^= draw_state << 17;
  return draw_state;
}

static double launch(const wchar_t* program) {
  wchar_t line[4096];
  swprintf(line, 4096, L"\"%ls\"", program);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi;
  LARGE_INTEGER t0, t1, f;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    fwprintf(stderr, L"cannot start %ls: %lu\n", program, GetLastError());
    exit(1);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  QueryPerformanceCounter(&t1);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (code != 0) {
    fwprintf(stderr, L"%ls exited with %lu\n", program, code);
    exit(1);
  }
  return (double)(t1.QuadPart - t0.QuadPart) * 1e6 / (double)f.QuadPart;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    fputs("usage: launch_bench.exe ROUNDS TARGET VOSTC STUB VOSTC_AGAIN\n",
          stderr);
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  const wchar_t* programs[kCandidates] = {argv[2], argv[3], argv[4], argv[5]};
  const char* names[kCandidates] = {"target run directly", "vostc.exe",
                                    "C stub (start and wait)",
                                    "vostc.exe, second copy"};
  double* times[kCandidates];
  for (int c = 0; c < kCandidates; ++c) {
    times[c] = malloc(sizeof(double) * rounds);
    launch(programs[c]);  /* warm the caches once */
  }
  int order[kCandidates];
  for (int c = 0; c < kCandidates; ++c) order[c] = c;
  for (int r = 0; r < rounds; ++r) {
    for (int k = kCandidates - 1; k > 0; --k) {
      const int j = (int)(draw() % (uint64_t)(k + 1));
      const int t = order[k];
      order[k] = order[j];
      order[j] = t;
    }
    for (int k = 0; k < kCandidates; ++k)
      times[order[k]][r] = launch(programs[order[k]]);
  }
  double median[kCandidates];
  for (int c = 0; c < kCandidates; ++c) {
    qsort(times[c], rounds, sizeof(double), by_value);
    median[c] = rounds % 2 ? times[c][rounds / 2]
                           : (times[c][rounds / 2 - 1] + times[c][rounds / 2]) / 2;
  }
  const double stub_added = median[2] - median[0];
  printf("Launch time under wine, %d rounds of one launch each (medians):\n", rounds);
  printf("  %-26s %10s %10s %11s\n", "candidate", "median us", "added us", "added/stub");
  for (int c = 0; c < kCandidates; ++c) {
    if (c == 0)
      printf("  %-26s %10.1f %10s %11s\n", names[c], median[c], "-", "-");
    else
      printf("  %-26s %10.1f %10.1f %10.2fx\n", names[c], median[c],
             median[c] - median[0], (median[c] - median[0]) / stub_added);
  }
  const double ratio = (median[1] - median[0]) / stub_added;
  printf("  vostc.exe added / stub added: %.2fx (target <= 1.50x: %s)\n", ratio,
         ratio <= 1.5 ? "met" : "NOT MET");
  printf("  resolution: the second copy added / vostc.exe added: %.2fx (the same "
         "launcher twice: a ratio this near 1.00x is noise)\n",
         (median[3] - median[0]) / (median[1] - median[0]));
  return 0;
}
