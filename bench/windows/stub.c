/* The least a Windows launcher can do: start the program at a path fixed
 * when it is built, with the command line it was given, wait for it and
 * exit with its code. The reference the Windows launcher is held to. */
#include <windows.h>

#ifndef VOSTC_STUB_TARGET
#error "build with -DVOSTC_STUB_TARGET=L\"C:\\\\path\\\\to\\\\target.exe\""
#endif

int main(void) {
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(VOSTC_STUB_TARGET, GetCommandLineW(), NULL, NULL, TRUE,
                      0, NULL, NULL, &si, &pi))
    ExitProcess(127);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  ExitProcess(code);
}
