#include "toolkit/capped_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_tree.h"

namespace vostc::toolkit {
namespace {

// What read_capped_into read, or nothing where it refused.
std::optional<std::string> read_capped(int fd, std::size_t limit,
                                       std::size_t expected) {
  std::string bytes = "left over from an earlier read";
  if (!read_capped_into(fd, limit, expected, bytes)) return std::nullopt;
  return bytes;
}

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

// What each tool refuses to read, and how it tells them apart: nothing but
// a regular file is opened (a FIFO would wait for a writer), a link is
// followed only when asked, and a file over the cap is refused by its size.
TEST(ReadFile, ReadsRegularFilesAndSaysWhyNotOthers) {
  testing::TempDir tmp;
  testing::write_file(tmp / "f", "bytes");
  testing::write_file(tmp / "big", std::string(100, 'x'));
  ASSERT_EQ(symlink("f", (tmp / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((tmp / "dir").c_str(), 0700), 0);
  const std::optional<FileReadError::Kind> read_whole;
  const struct {
    const char* entry;
    bool follow_link;
    std::optional<FileReadError::Kind> fault;
  } cases[] = {
      {"f", false, read_whole},
      {"link", true, read_whole},
      {"link", false, FileReadError::kNotRegular},
      {"fifo", true, FileReadError::kNotRegular},
      {"dir", true, FileReadError::kNotRegular},
      {"big", true, FileReadError::kTooLarge},
      {"missing", true, FileReadError::kCannot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.follow_link ? " followed" : ""));
    const int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::string bytes = "old";
    try {
      const ReadFile file = read_file(dir, c.entry, 99, c.follow_link, bytes);
      EXPECT_EQ(c.fault, std::nullopt);
      EXPECT_EQ(bytes, "bytes");
      EXPECT_EQ(file.st.st_size, 5);
    } catch (const FileReadError& error) {
      EXPECT_EQ(c.fault, error.kind()) << error.what();
      if (error.kind() == FileReadError::kTooLarge) {
        EXPECT_EQ(error.size(), 100u);
      }
    }
    close(dir);
  }
}

}  // namespace
}  // namespace vostc::toolkit
