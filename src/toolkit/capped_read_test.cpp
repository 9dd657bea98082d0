#include "toolkit/capped_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace vostc::toolkit {
namespace {

// The cap holds whatever size the file claims: a file as long as the cap
// is read whole, one byte more is refused, however little was expected.
TEST(CappedRead, RefusesTheFirstByteOverTheCap) {
  testing::TempDir tmp;
  for (std::size_t size : {0, 1, 65536, 65537, 200000}) {
    SCOPED_TRACE(size);
    testing::write_file(tmp / "f", std::string(size, 'x'));
    for (std::size_t limit : {size, size + 1}) {
      const int fd = open((tmp / "f").c_str(), O_RDONLY);
      EXPECT_EQ(read_capped(fd, limit, 0), std::string(size, 'x'));
      close(fd);
    }
    if (size == 0) continue;
    const int fd = open((tmp / "f").c_str(), O_RDONLY);
    EXPECT_EQ(read_capped(fd, size - 1, 0), std::nullopt);
    close(fd);
  }
}

}  // namespace
}  // namespace vostc::toolkit
