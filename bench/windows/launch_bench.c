/* Times launches on Windows from inside the system (under wine, starting a
 * process from Linux costs far more than the process): each round starts
 * each candidate once and waits for it, starting one candidate further on
 * than the round before, and the medians are compared.
 *   launch_bench.exe ROUNDS TARGET VOSTC STUB
 * Prints the table to standard output. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

enum { kCandidates = 3 };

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
  if (argc != 5) {
    fputs("usage: launch_bench.exe ROUNDS TARGET VOSTC STUB\n", stderr);
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  const wchar_t* programs[kCandidates] = {argv[2], argv[3], argv[4]};
  const char* names[kCandidates] = {"target run directly", "vostc.exe",
                                    "C stub (start and wait)"};
  double* times[kCandidates];
  for (int c = 0; c < kCandidates; ++c) {
    times[c] = malloc(sizeof(double) * rounds);
    launch(programs[c]);  /* warm the caches once */
  }
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < kCandidates; ++k) {
      const int c = (r + k) % kCandidates;
      times[c][r] = launch(programs[c]);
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
  return 0;
}
