#include "paths/exe_path_query.h"

#include <errno.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostc {
namespace {

// A stand-in for _NSGetExecutablePath: answers with `path` when the buffer
// holds it and its NUL, else reports the size it needs (or, when `grows`,
// a size one byte short, as if the path had changed between the calls).
struct FakeQuery {
  std::string path;
  bool grows = false;
  std::vector<uint32_t> offered;  // the buffer sizes it was asked with
};
FakeQuery fake;

int query(char* buffer, uint32_t* size) {
  fake.offered.push_back(*size);
  if (*size < fake.path.size() + 1) {
    *size = static_cast<uint32_t>(fake.path.size() + (fake.grows ? 0 : 1));
    return -1;
  }
  memcpy(buffer, fake.path.c_str(), fake.path.size() + 1);
  return 0;
}

TEST(ExePathFromQuery, FirstBufferThenOneRetryWithTheReportedSize) {
  struct Case {
    size_t length;
    bool grows;
    std::vector<uint32_t> offered;
    bool found;
  };
  const Case cases[] = {
      {1, false, {256}, true},
      {255, false, {256}, true},           // fits with its NUL
      {256, false, {256, 257}, true},      // one byte too long: the retry
      {5000, false, {256, 5001}, true},
      {5000, true, {256, 5000}, false},    // no third try
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a path of " + std::to_string(c.length) + " bytes");
    fake = {"/" + std::string(c.length - 1, 'p'), c.grows, {}};
    Bytes path;
    int error = 0;
    ASSERT_EQ(exe_path_from_query(query, path, error), c.found);
    EXPECT_EQ(fake.offered, c.offered);
    if (c.found) {
      EXPECT_EQ(std::string(path.data(), path.size()), fake.path);
      EXPECT_EQ(path.data()[path.size()], '\0');
    } else {
      EXPECT_EQ(error, ENOENT);
    }
  }
}

}  // namespace
}  // namespace vostc
