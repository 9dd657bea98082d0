#include "base/windows_error.h"

#include <errno.h>

namespace vostc {

namespace {

struct Mapping {
  uint32_t code;
  int number;
};

// The codes a launch can meet, with the errors POSIX systems give for the
// same failure.
constexpr Mapping kMappings[] = {
    {1, EINVAL},          // ERROR_INVALID_FUNCTION
    {2, ENOENT},          // ERROR_FILE_NOT_FOUND
    {3, ENOENT},          // ERROR_PATH_NOT_FOUND
    {4, EMFILE},          // ERROR_TOO_MANY_OPEN_FILES
    {5, EACCES},          // ERROR_ACCESS_DENIED
    {6, EBADF},           // ERROR_INVALID_HANDLE
    {8, ENOMEM},          // ERROR_NOT_ENOUGH_MEMORY
    {11, ENOEXEC},        // ERROR_BAD_FORMAT
    {14, ENOMEM},         // ERROR_OUTOFMEMORY
    {15, ENOENT},         // ERROR_INVALID_DRIVE
    {17, EXDEV},          // ERROR_NOT_SAME_DEVICE
    {19, EROFS},          // ERROR_WRITE_PROTECT
    {32, EACCES},         // ERROR_SHARING_VIOLATION
    {33, EACCES},         // ERROR_LOCK_VIOLATION
    {53, ENOENT},         // ERROR_BAD_NETPATH
    {67, ENOENT},         // ERROR_BAD_NET_NAME
    {80, EEXIST},         // ERROR_FILE_EXISTS
    {87, EINVAL},         // ERROR_INVALID_PARAMETER
    {109, EPIPE},         // ERROR_BROKEN_PIPE
    {112, ENOSPC},        // ERROR_DISK_FULL
    {123, ENOENT},        // ERROR_INVALID_NAME
    {129, ENOEXEC},       // ERROR_CHILD_NOT_COMPLETE (a 16-bit program)
    {145, ENOTEMPTY},     // ERROR_DIR_NOT_EMPTY
    {161, ENOENT},        // ERROR_BAD_PATHNAME
    {183, EEXIST},        // ERROR_ALREADY_EXISTS
    {191, ENOEXEC},       // ERROR_INVALID_EXE_SIGNATURE
    {193, ENOEXEC},       // ERROR_BAD_EXE_FORMAT
    {206, ENAMETOOLONG},  // ERROR_FILENAME_EXCED_RANGE
    {216, ENOEXEC},       // ERROR_EXE_MACHINE_TYPE_MISMATCH
    {232, EPIPE},         // ERROR_NO_DATA
    {267, ENOTDIR},       // ERROR_DIRECTORY
    {1450, ENOMEM},       // ERROR_NO_SYSTEM_RESOURCES
    {1921, ELOOP},        // ERROR_CANT_RESOLVE_FILENAME
};

}  // namespace

int errno_of_windows_error(uint32_t code) {
  for (const Mapping& m : kMappings)
    if (m.code == code) return m.number;
  return -1;
}

Failure windows_failure(uint32_t code, Bytes call, Bytes argument) {
  const int number = errno_of_windows_error(code);
  // An unlisted code is reported with its own number; it must not pass for
  // the errno value that happens to share it.
  Failure f = Failure::unix_error(number < 0 ? static_cast<int>(code) : number,
                                  call, argument);
  f.own_code = number < 0;
  return f;
}

}  // namespace vostc
