// The POSIX calls of the tools, made of Windows calls (see
// windows/system_calls.h for what differs).
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "system_calls.h"

// Declared so that set_errno can read the NT status behind the last Windows error.
extern "C" NTSTATUS NTAPI RtlGetLastNtStatus(void);

namespace {

// The status set_errno compares against when access is denied; it is named kDeletePending and is
// used only there.
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);

std::wstring wide(const char* text) {
  // With length -1 the count includes the terminating null, which the resize drops: "ab" gives n =
  // 3 and a string of 2.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return L"";
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string narrow(const std::wstring& text) {
  // The length is passed explicitly, so no terminator is counted; empty input gives n = 0 and an
  // empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
  return out;
}

// errno for the last Windows error; a file that is being removed reads as
// one that is gone, as it is on POSIX once unlinked.
int set_errno() {
  // Read before any other call can overwrite the last error.
  const DWORD error = GetLastError();
  int e;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      e = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
      // A denied access on a file whose deletion is pending reads as ENOENT, so callers treat it
      // as already gone.
      e = RtlGetLastNtStatus() == kDeletePending ? ENOENT : EACCES;
      break;
    case ERROR_SHARING_VIOLATION:
      e = EBUSY;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      e = EEXIST;
      break;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      // A lock held elsewhere reads as EWOULDBLOCK, the error flock with LOCK_NB gives on POSIX.
      e = EWOULDBLOCK;
      break;
    case ERROR_DIRECTORY:
      e = ENOTDIR;
      break;
    case ERROR_NOT_SAME_DEVICE:
      e = EXDEV;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      e = ENOSPC;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      e = ENAMETOOLONG;
      break;
    case ERROR_WRITE_PROTECT:
      e = EROFS;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      e = ENOMEM;
      break;
    default:
      e = EIO;
  }
  errno = e;
  // Always -1, so callers can write return set_errno().
  return -1;
}

// The directories open as descriptors, by descriptor, as full paths.
std::mutex g_mutex;
// The full path of each descriptor that openat or fcntl opened on a directory, guarded by g_mutex;
// with no *at calls in Windows, every path given relative to a directory descriptor is joined to
// this path.
std::map<int, std::wstring> g_dirs;

// Returns a copy taken under the lock, or empty when fd names no directory.
std::wstring dir_path(int fd) {
  std::lock_guard<std::mutex> hold(g_mutex);
  const auto found = g_dirs.find(fd);
  return found == g_dirs.end() ? std::wstring() : found->second;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_absolute(const std::wstring& p) {
  // A drive prefix such as "C:" or a leading separator counts as absolute and skips the directory
  // join.
  return (p.size() >= 2 && p[1] == L':') || (!p.empty() && is_separator(p[0]));
}

std::wstring full_path(const std::wstring& p) {
  // The first call returns the size needed including the terminator; the second returns the length
  // without it, e.g. 8 for "C:\dir\x" with n = 9.
  const DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::wstring out(n, L'\0');
  const DWORD got = GetFullPathNameW(p.c_str(), n, out.data(), nullptr);
  // If got is not below n, the path grew between the calls; the result is emptied and p is
  // returned unchanged.
  out.resize(got < n ? got : 0);
  return out.empty() ? p : out;
}

// The path `path` names from the directory open at `dir`; empty, with
// errno set, when `dir` is no directory descriptor.
std::wstring at_path(int dir, const char* path) {
  const std::wstring p = wide(path);
  // Both cases resolve against the process's current directory, through GetFullPathNameW.
  if (dir == AT_FDCWD || is_absolute(p)) return full_path(p);
  std::wstring base = dir_path(dir);
  if (base.empty()) {
    errno = EBADF;
    return L"";
  }
  // "." and an empty path name the directory itself.
  if (p == L"." || p.empty()) return base;
  // No separator is added where the base already ends in one, as a drive root "C:\" does.
  if (!is_separator(base.back())) base += L'\\';
  return base + p;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Only attributes are read and every kind of sharing is granted, so the look blocks no other
// opener; backup semantics let directories open; without follow, a reparse point is opened itself.
HANDLE open_for_status(const std::wstring& path, bool follow) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

// Windows gives no owner here, so st_uid stays 0, the same value geteuid below returns; ownership
// checks such as remove_leftovers_where's therefore match every file.
int fill_stat(HANDLE h, struct stat* st) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return set_errno();
  std::memset(st, 0, sizeof *st);
  const DWORD a = info.dwFileAttributes;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Any reparse point reads as a symbolic link, a directory one included.
    st->st_mode = S_IFLNK | 0777;
  } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
    st->st_mode = S_IFDIR | 0755;
  } else {
    st->st_mode = S_IFREG | ((a & FILE_ATTRIBUTE_READONLY) ? 0555 : 0755);
  }
  const std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // The 64-bit file index is folded into st_ino by XOR-ing it with its shifts by 16, 32 and 48
  // bits.
  st->st_ino = static_cast<decltype(st->st_ino)>(index ^ (index >> 16) ^ (index >> 32) ^
                                                 (index >> 48));
  st->st_dev = static_cast<decltype(st->st_dev)>(info.dwVolumeSerialNumber);
  st->st_nlink = static_cast<decltype(st->st_nlink)>(info.nNumberOfLinks);
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The field is 32 bits wide; a larger file reads as the largest it holds,
  // which every size limit of the tools refuses.
  st->st_size = size > 0x7fffffff ? 0x7fffffff : static_cast<decltype(st->st_size)>(size);
  return 0;
}

}  // namespace

int openat(int dir, const char* path, int flags, ...) {
  const std::wstring p = at_path(dir, path);
  if (p.empty()) return -1;
  const int access_mode = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  DWORD access = access_mode == O_WRONLY ? GENERIC_WRITE
                 : access_mode == O_RDWR ? GENERIC_READ | GENERIC_WRITE
                                         : GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  // CREATE_NEW fails on a taken name with ERROR_FILE_EXISTS, which set_errno maps to EEXIST, the
  // error on which StagedFile tries another name.
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    disposition = CREATE_NEW;
  } else if (flags & O_CREAT) {
    disposition = (flags & O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
  } else if (flags & O_TRUNC) {
    disposition = TRUNCATE_EXISTING;
  }
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & O_DIRECTORY) attributes |= FILE_FLAG_BACKUP_SEMANTICS;
  if (flags & O_NOFOLLOW) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Sharing deletion lets a name be removed while it is open, as ~StagedFile's discard_name does
  // before closing its descriptor.
  const HANDLE h = CreateFileW(p.c_str(), access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return set_errno();
  BY_HANDLE_FILE_INFORMATION info;
  // A failed information query counts as not a directory.
  const bool is_dir = GetFileInformationByHandle(h, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if ((flags & O_DIRECTORY) && !is_dir) {
    CloseHandle(h);
    errno = ENOTDIR;
    return -1;
  }
  // On success the descriptor owns the handle; on failure the handle is still this code's to
  // close.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                                 access_mode == O_RDONLY ? _O_RDONLY : 0);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
    return -1;
  }
  std::lock_guard<std::mutex> hold(g_mutex);
  if (is_dir) {
    g_dirs[fd] = p;
  } else {
    // A descriptor number reused for a file drops any directory path left under that number, so
    // paths are never joined to a stale directory.
    g_dirs.erase(fd);
  }
  return fd;
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  const std::wstring p = at_path(dir, path);
  if (p.empty()) return -1;
  // Links are followed unless AT_SYMLINK_NOFOLLOW is given.
  const HANDLE h = open_for_status(p, (flags & AT_SYMLINK_NOFOLLOW) == 0);
  if (h == INVALID_HANDLE_VALUE) return set_errno();
  const int result = fill_stat(h, st);
  CloseHandle(h);
  return result;
}

int vostc_fstat(int fd, struct stat* st) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // Consoles and pipes read as character devices, mode 0600, without a query.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = _S_IFCHR | 0600;
    return 0;
  }
  return fill_stat(h, st);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  const std::wstring source = at_path(from_dir, from);
  const std::wstring target = at_path(to_dir, to);
  if (source.empty() || target.empty()) return -1;
  // Windows replaces no file that is open, even where every opener shares
  // deletion: another run listing the directory, a virus scanner looking
  // at a new executable. Such a look is over in moments, so a refused
  // rename is tried again for up to two seconds; a file in use by a
  // running program, which cannot be opened to be written at all, is not
  // waited for.
  const ULONGLONG deadline = GetTickCount64() + 2000;
  // Pauses double from 1 ms while below 100: 1, 2, 4, …, 64, 128, then 128 ms each time until the
  // two seconds are up.
  DWORD pause = 1;
  for (;;) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD error = GetLastError();
    // Maps the error now, so every return below leaves errno set.
    set_errno();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return -1;
    // Probes the target: a running program's file refuses opening for writing with a sharing
    // violation; that gives ETXTBSY, which StagedFile::rename_over turns into its in-use message.
    const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      errno = ETXTBSY;
      return -1;
    }
    if (GetTickCount64() >= deadline) {
      // errno comes from the rename's own error, not from the probe.
      errno = error == ERROR_SHARING_VIOLATION ? EBUSY : EACCES;
      return -1;
    }
    Sleep(pause);
    if (pause < 100) pause *= 2;
  }
}

int unlinkat(int dir, const char* path, int flags) {
  const std::wstring p = at_path(dir, path);
  if (p.empty()) return -1;
  // AT_REMOVEDIR picks RemoveDirectoryW; otherwise only files are deleted.
  const BOOL done = (flags & AT_REMOVEDIR) ? RemoveDirectoryW(p.c_str())
                                           : DeleteFileW(p.c_str());
  return done ? 0 : set_errno();
}

int flock(int fd, int operation) {
  const HANDLE h = handle_of(fd);
  // A zeroed OVERLAPPED starts the range at offset 0; with MAXDWORD for both length halves, the
  // whole file is locked.
  OVERLAPPED whole = {};
  if (operation & LOCK_UN)
    return UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : set_errno();
  DWORD how = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (operation & LOCK_NB) how |= LOCKFILE_FAIL_IMMEDIATELY;
  // Without LOCK_NB the call waits; without LOCK_EX the lock is shared.
  return LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : set_errno();
}

char* realpath(const char* path, char* resolved) {
  const HANDLE h = open_for_status(full_path(wide(path)), true);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno();
    return nullptr;
  }
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final_path.data(),
                                      static_cast<DWORD>(final_path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A buffer that is too small returns the size needed, terminator included, so one retry at n + 1
  // follows; the check below catches a path that grew again.
  if (n >= final_path.size()) {
    final_path.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final_path.data(),
                                  static_cast<DWORD>(final_path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= final_path.size()) {
    errno = EIO;
    return nullptr;
  }
  final_path.resize(n);
  // The system's long form, \\?\C:\x or \\?\UNC\server\share, in the form
  // a user writes.
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // "\\?\UNC\server\share" drops its 8-character prefix and gains "\\", giving "\\server\share".
    final_path = L"\\\\" + final_path.substr(8);
  } else if (final_path.rfind(L"\\\\?\\", 0) == 0) {
    // "\\?\C:\x" drops its 4-character prefix, giving "C:\x".
    final_path = final_path.substr(4);
  }
  const std::string out = narrow(final_path);
  // `resolved` is taken to hold PATH_MAX bytes, so the result plus its terminator must fit.
  if (out.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(resolved, out.c_str(), out.size() + 1);
  return resolved;
}

// Windows keeps no POSIX mode or owner: fchmod and fchown succeed for any open descriptor and
// change nothing.
int fchmod(int fd, mode_t) { return handle_of(fd) == INVALID_HANDLE_VALUE ? -1 : 0; }

int fchown(int fd, uid_t, gid_t) {
  return handle_of(fd) == INVALID_HANDLE_VALUE ? -1 : 0;
}

// Matches the st_uid of 0 that fill_stat reports for every file.
uid_t geteuid() { return 0; }

int fsync(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // A directory's entries are the file system's journal to keep; a rename
  // made here is written through (MOVEFILE_WRITE_THROUGH).
  if (!dir_path(fd).empty()) return 0;
  return FlushFileBuffers(h) ? 0 : set_errno();
}

// Does nothing, so sync_file_system's result here rests on fsync of the directory, which returns
// 0.
void sync() {}

int fcntl(int fd, int command, ...) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // F_GETFD reports no flags; only F_DUPFD_CLOEXEC does anything else.
  if (command == F_GETFD) return 0;
  if (command != F_DUPFD_CLOEXEC) {
    errno = EINVAL;
    return -1;
  }
  HANDLE copy;
  // The duplicate is not inheritable, which stands in for close-on-exec.
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return set_errno();
  const int new_fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), 0);
  if (new_fd < 0) {
    CloseHandle(copy);
    errno = EMFILE;
    return -1;
  }
  // Read before taking the lock, since dir_path takes the same non-recursive mutex itself; the
  // copy keeps the duplicate usable as a directory descriptor.
  const std::wstring path = dir_path(fd);
  std::lock_guard<std::mutex> hold(g_mutex);
  if (!path.empty()) g_dirs[new_fd] = path;
  return new_fd;
}

long fpathconf(int, int name) {
  // Any other name fails with EINVAL.
  if (name == _PC_NAME_MAX) return 255;
  errno = EINVAL;
  return -1;
}

// Windows has no set-ID bits to honour: every file system is as if
// mounted nosuid.
int statvfs(const char*, struct statvfs* fs) {
  // Only f_flag is written; other fields keep what the caller put there.
  fs->f_flag = ST_NOSUID;
  return 0;
}

int sigfillset(sigset_t* set) {
  *set = ~static_cast<sigset_t>(0);
  return 0;
}

// Nothing is blocked, and the old mask always reads as empty.
int sigprocmask(int, const sigset_t*, sigset_t* old) {
  if (old != nullptr) *old = 0;
  return 0;
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  // Only SIGINT and SIGTERM go to the C runtime's signal(); others are accepted and do nothing,
  // with a zeroed old action.
  if (signal != SIGINT && signal != SIGTERM) {
    if (old != nullptr) *old = {};
    return 0;
  }
  const auto previous = ::signal(signal, action->sa_handler);
  if (old != nullptr) {
    *old = {};
    old->sa_handler = previous;
  }
  return 0;
}

// The directory listing of the seam (toolkit/system_host.h), here where
// the directories' paths are.
bool vostc::toolkit::directory_names(int dir_fd, std::vector<std::string>& names) {
  // Cleared first, so a false result leaves the list empty.
  names.clear();
  const std::wstring dir = dir_path(dir_fd);
  if (dir.empty()) {
    errno = ENOTDIR;
    return false;
  }
  WIN32_FIND_DATAW found;
  // Lists through the pattern "dir\*", with no second separator where the path already ends in
  // one.
  const HANDLE h = FindFirstFileExW((dir + (is_separator(dir.back()) ? L"*" : L"\\*")).c_str(),
                                    FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    // Nothing found counts as an empty listing, not a failure.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    set_errno();
    return false;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(h, &found));
  // The loop ends on any failure of FindNextFileW; only ERROR_NO_MORE_FILES means the listing is
  // complete, and it is read before FindClose can change the last error.
  const bool ended = GetLastError() == ERROR_NO_MORE_FILES;
  if (!ended) set_errno();
  FindClose(h);
  return ended;
}
