// The system calls of the tools on Windows, in their POSIX form: what the
// Windows C library has (read, write, close, ...) as it is, and
// the rest declared here and given their Windows meaning by
// system_calls_windows.cpp. Paths are UTF-8; a descriptor opened on a
// directory (O_DIRECTORY) names it for the *at calls.
//
// What Windows does its own way:
//   open      every file is opened sharing read, write and delete, so
//             that a lock file can be removed while it is held, as on POSIX
//   rename    over a file in use by a running program fails with ETXTBSY:
//             Windows replaces no file that is in use; over one that is
//             only open a moment (another run reading it), it is tried
//             again for up to two seconds
//   flock     a byte-range lock of the whole file (LockFileEx)
//   stat      regular files have mode 0755, or 0555 when read-only; the
//             owner is always 0, as geteuid() is; inode numbers are the
//             file index folded to the field's width
//   chmod, chown, sync, and signals other than SIGINT and SIGTERM do
//             nothing: a new file takes its directory's access rules
#pragma once

#include <limits.h>
#undef PATH_MAX
#define PATH_MAX 4096

#include <fcntl.h>
#include <io.h>
#include <pthread_time.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "toolkit/system_host.h"

#define O_CLOEXEC 0
#define O_NONBLOCK 0
#define O_DIRECTORY 0x10000000
#define O_NOFOLLOW 0x20000000

#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_SYMLINK_FOLLOW 0x400

#define F_GETFD 1
#define F_DUPFD_CLOEXEC 1030

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

#define S_ISUID 04000
#define S_ISGID 02000
#define S_ISVTX 01000
#define S_IFLNK 0120000
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)

#define SIGHUP 1
#define SIGQUIT 3
#define SIGPIPE 13
#define SIGALRM 14
#define SIG_BLOCK 0
#define SIG_SETMASK 2

#define _PC_NAME_MAX 3
#define ST_NOSUID 2

typedef int uid_t;
typedef int gid_t;
typedef _sigset_t sigset_t;

struct sigaction {
  void (*sa_handler)(int);
  sigset_t sa_mask;
  int sa_flags;
};

struct statvfs {
  unsigned long f_flag;
};

int openat(int dir, const char* path, int flags, ...);
int fstatat(int dir, const char* path, struct stat* st, int flags);
int vostc_fstat(int fd, struct stat* st);
#define fstat vostc_fstat
int renameat(int from_dir, const char* from, int to_dir, const char* to);
int unlinkat(int dir, const char* path, int flags);
int flock(int fd, int operation);
char* realpath(const char* path, char* resolved);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
uid_t geteuid();
int fsync(int fd);
void sync();
int fcntl(int fd, int command, ...);
long fpathconf(int fd, int name);
int statvfs(const char* path, struct statvfs* fs);
int sigfillset(sigset_t* set);
int sigprocmask(int how, const sigset_t* set, sigset_t* old);
int sigaction(int signal, const struct sigaction* action, struct sigaction* old);
