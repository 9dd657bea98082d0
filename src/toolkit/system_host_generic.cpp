#include <cerrno>

#include "toolkit/unnamed_file.h"

namespace vostc::toolkit {

int open_unnamed_file(int) {
  errno = EOPNOTSUPP;
  return -1;
}

bool unnamed_files_unsupported(int error) { return error == EOPNOTSUPP; }

int link_unnamed_file(int, int, const char*) {
  errno = EOPNOTSUPP;
  return -1;
}

bool unnamed_link_unsupported(int error) { return error == EOPNOTSUPP; }

}  // namespace vostc::toolkit
