// Windows has no execve: the launcher starts its target, waits for it and
// leaves with its exit code, standing in for it as closely as a process
// can.
#include <errno.h>
#include <windows.h>

#include "base/array.h"
#include "base/utf16.h"
#include "launcher/windows_command_line.h"
#include "base/failure.h"
#include "launcher/launcher.h"
#include "launcher/process_windows.h"
#include "base/windows_error.h"

namespace vostc {

namespace {

wchar_t* wide(Bytes s) { return reinterpret_cast<wchar_t*>(utf16_of_utf8(s).data); }

// A console's Ctrl+C and Ctrl+Break reach every process attached to it:
// the target decides what they mean, and the launcher waits for it. A
// handler, unlike the ignoring of the signals, is not inherited.
BOOL WINAPI ignore_interrupts(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The system runs a .bat or .cmd file through the command interpreter,
// which reads the command line by rules of its own that no quoting makes
// safe for arbitrary arguments. It drops trailing dots and spaces from a
// name, so x.bat. is x.bat.
bool is_batch_file(Bytes target) {
  size_t n = target.size();
  while (n > 0 && (target[n - 1] == '.' || target[n - 1] == ' ')) --n;
  if (n < 4) return false;
  char ext[4];
  for (int i = 0; i < 4; ++i) {
    const char c = target[n - 4 + i];
    ext[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return Bytes(ext, 4) == ".bat" || Bytes(ext, 4) == ".cmd";
}

// The environment block: the drive directories first, as the system keeps
// them, then the entries, each ended by a 0 unit, and one more 0 unit.
wchar_t* environment_block(const EnvEntries& entries) {
  const Slice<Bytes> drives = passed_through_entries();
  Array<Utf16> parts(drives.size() + entries.size());
  size_t units = 1;
  for (Bytes e : drives) parts.push_back(utf16_of_utf8(e));
  for (size_t i = 0; i < entries.size(); ++i)
    parts.push_back(utf16_of_utf8(entries[i]));
  for (const Utf16& p : parts) units += p.size + 1;
  // An empty block still needs its two 0 units.
  if (units < 2) units = 2;
  uint16_t* block = arena().allocate_array<uint16_t>(units);
  size_t at = 0;
  for (const Utf16& p : parts) {
    memcpy(block + at, p.data, (p.size + 1) * sizeof(uint16_t));
    at += p.size + 1;
  }
  block[at++] = 0;
  if (at < 2) block[at] = 0;
  return reinterpret_cast<wchar_t*>(block);
}

void pass_on_standard_handle(DWORD which, HANDLE& to) {
  to = GetStdHandle(which);
  if (to != nullptr && to != INVALID_HANDLE_VALUE)
    SetHandleInformation(to, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

}  // namespace

void exec_plan(Plan& plan) {
  if (is_batch_file(plan.target)) {
    Text message(plan.target.size() + 128);
    message += plan.target;
    message +=
        ": a .bat or .cmd target runs through the command interpreter, "
        "whose quoting cannot pass arguments safely; it is not started";
    fail(Failure::sys_error(message.finish()));
  }
  if (!fits_argument0(plan.argv[0]))
    fail(Failure::unix_error(EINVAL, "execve", plan.argv[0]));
  if (plan.has_chdir) {
    if (plan.chdir.contains('\0'))
      fail(Failure::unix_error(ENOENT, "chdir", plan.chdir));
    if (!SetCurrentDirectoryW(wide(plan.chdir)))
      fail(windows_failure(GetLastError(), "chdir", plan.chdir));
  }
  wchar_t* command_line = wide(build_command_line(plan.argv));
  wchar_t* environment = environment_block(plan.envList);

  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  startup.cb = sizeof startup;
  startup.lpReserved = nullptr;
  // The C runtime's table of descriptors is the launcher's caller's, not
  // the launcher's own.
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  // The standard handles take the place of a hot key the caller gave.
  startup.dwFlags = (startup.dwFlags & ~STARTF_USEHOTKEY) | STARTF_USESTDHANDLES;
  pass_on_standard_handle(STD_INPUT_HANDLE, startup.hStdInput);
  pass_on_standard_handle(STD_OUTPUT_HANDLE, startup.hStdOutput);
  pass_on_standard_handle(STD_ERROR_HANDLE, startup.hStdError);

  SetConsoleCtrlHandler(ignore_interrupts, TRUE);
  PROCESS_INFORMATION child;
  // Started suspended, so that it is in the job before it can start any
  // process of its own.
  if (!CreateProcessW(wide(plan.target), command_line, nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                      environment, nullptr, &startup, &child))
    fail(windows_failure(GetLastError(), "execve", plan.target));

  // The job ends the target and what it started if the launcher is killed
  // (its last handle to the job closes). A launcher already in a job that
  // allows no other goes without.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (job != nullptr) {
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation,
                                 &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, child.hProcess)) {
      CloseHandle(job);
      job = nullptr;
    }
  }
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  // What the target left running outlives it, as it would have without the
  // launcher in between.
  if (job != nullptr) {
    limits.BasicLimitInformation.LimitFlags = 0;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);
  }
  ExitProcess(code);
}

}  // namespace vostc
