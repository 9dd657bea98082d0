/* Starts a command line with an environment block of the test's choosing
 * and writes the full 32-bit exit code to a file: wine's exit status on
 * Linux keeps only the low byte, and wine names the search path PATH
 * whatever the Linux spelling, so Path reaches a program only this way.
 *   spawn.exe ENVFILE EXITFILE COMMANDLINE
 * ENVFILE holds one entry per line in UTF-8, or is "-" to pass the
 * environment on. The program's standard handles are spawn's own. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static wchar_t* read_block(const wchar_t* path) {
  FILE* f = _wfopen(path, L"rb");
  if (f == NULL) return NULL;
  static char bytes[1 << 20];
  size_t n = fread(bytes, 1, sizeof bytes - 1, f);
  fclose(f);
  static wchar_t block[1 << 20];
  size_t at = 0, start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && bytes[i] != '\n') continue;
    if (i > start) {
      int w = MultiByteToWideChar(CP_UTF8, 0, bytes + start, (int)(i - start),
                                  block + at, (int)((1 << 20) - at - 2));
      at += (size_t)w;
      block[at++] = 0;
    }
    start = i + 1;
  }
  block[at++] = 0;
  if (at == 1) block[at++] = 0;
  return block;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fputs("usage: spawn.exe ENVFILE EXITFILE COMMANDLINE\n", stderr);
    return 125;
  }
  wchar_t* env = NULL;
  if (wcscmp(argv[1], L"-") != 0 && (env = read_block(argv[1])) == NULL) {
    fputs("spawn.exe: cannot read the environment file\n", stderr);
    return 125;
  }
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(NULL, argv[3], NULL, NULL, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, env, NULL, &si, &pi)) {
    fprintf(stderr, "spawn.exe: CreateProcessW failed: %lu\n", GetLastError());
    return 125;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  FILE* f = _wfopen(argv[2], L"wb");
  if (f == NULL) return 125;
  fprintf(f, "%lu\n", (unsigned long)code);
  fclose(f);
  return 0;
}
