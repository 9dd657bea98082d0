#include "paths/exe_path_query.h"

#include <errno.h>

#include "base/arena.h"

namespace vostc {

bool exe_path_from_query(ExePathQuery query, Bytes& path, int& error) {
  char small[256];
  uint32_t size = sizeof small;
  if (query(small, &size) == 0) {
    path = arena().copy(Bytes(small));
    return true;
  }
  // The retry writes straight into the arena, where the path then stays.
  char* big = arena().allocate_array<char>(size);
  if (query(big, &size) == 0) {
    path = Bytes(big);
    return true;
  }
  error = ENOENT;
  return false;
}

}  // namespace vostc
