/* The packaged program of the Windows tests: prints its arguments as the
 * C runtime split them, its whole environment block as the system gave it
 * (entries that begin with '=' included) and its working directory, one
 * line each, in UTF-8 with no carriage return. Exits with the code that
 * PROBE_EXIT holds (decimal or 0x hex), 0 without it; where PROBE_SLEEP_MS
 * is set, first sleeps that long and then prints "slept". */
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static void put(const char* prefix, const wchar_t* s) {
  char buf[65536];
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, sizeof buf - 2, NULL, NULL);
  if (n <= 0) n = 1;
  buf[n - 1] = '\n';
  DWORD w;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  WriteFile(out, prefix, (DWORD)strlen(prefix), &w, NULL);
  WriteFile(out, buf, (DWORD)n, &w, NULL);
}

int wmain(int argc, wchar_t** argv) {
  for (int i = 0; i < argc; ++i) {
    char prefix[32];
    wsprintfA(prefix, "argv:%d:", i);
    put(prefix, argv[i]);
  }
  const wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e != 0; e += wcslen(e) + 1) put("env:", e);
  wchar_t cwd[4096];
  GetCurrentDirectoryW(4096, cwd);
  put("cwd:", cwd);
  wchar_t code[64];
  if (GetEnvironmentVariableW(L"PROBE_SLEEP_MS", code, 64) > 0) {
    Sleep((DWORD)wcstoul(code, NULL, 0));
    put("slept", L"");
  }
  if (GetEnvironmentVariableW(L"PROBE_EXIT", code, 64) > 0)
    ExitProcess((UINT)wcstoul(code, NULL, 0));
  return 0;
}
