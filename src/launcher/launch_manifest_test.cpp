// The manifest region: the default manifest as the build wrote it into
// vostc, the empty region of an executable nobody wrote one into, and
// regions damaged in every way a reader could trip over.
#include "launcher/launch_manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes_print.h"
#include "support/manifests.h"
#include "support/failure_catch.h"

namespace vostc {
namespace {

// The shipped manifest is one Target operation followed by six Set operations, in the order the
// build wrote them.
TEST(LaunchManifest, DefaultManifestIsTheLaunchersOwn) {
  const LaunchManifest& m = testing::shipped_manifest();
  // Stored paths begin with the unwritten slot: a run of 86 '_' bytes.
  const std::string P(86, '_');
  const std::string pkg = "/i/vost-ecbbc26e";
  ASSERT_EQ(m.ops.size(), 7u);
  EXPECT_EQ(m.ops[0].op, Op::Target);
  EXPECT_EQ(m.ops[0].field[0], P + pkg + "/bin/vostc.exe");
  const std::pair<std::string, std::string> rows[] = {
      {"CAML_LD_LIBRARY_PATH", P + pkg + "/stublibs:" + P + pkg +
                                   "/lib/stublibs:$CAML_LD_LIBRARY_PATH"},
      {"OCAMLPATH", P + pkg + "/lib:$OCAMLPATH"},
      {"MAN_PATH", P + pkg + "/man:$MAN_PATH"},
      {"PATH", P + pkg + "/bin:$PATH"},
      {"SHELL", "env -i /bin/bash --norc --noprofile"},
      {"PATH", "$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
  };
  // Operation i + 1 matches row i, since operation 0 is the target.
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Operation& op = m.ops[i + 1];
    EXPECT_EQ(op.op, Op::Set);
    EXPECT_EQ(op.field[0], rows[i].first);
    EXPECT_EQ(op.field[1], rows[i].second);
    // Every field ends in a NUL byte where it stands.
    EXPECT_EQ(op.field[1].data()[op.field[1].size()], '\0');
  }
}

// The test binary's own region still holds the built-in header of an empty manifest (store field,
// operation count 0), so decoding it yields no operations.
TEST(LaunchManifest, AnExecutableNobodyWroteAManifestIntoHasNone) {
  EXPECT_TRUE(launch_manifest().ops.empty());
}

// A region of `body`, with the header's lengths as given.
std::string region(const std::string& body, std::uint32_t version = 1,
                   std::int64_t length = -1) {
  auto le = [](std::uint32_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8),
                       static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
  };
  // The capacity is the 32-byte header plus body.size() / 16 + 4 blocks of 16, a multiple of 16
  // that always holds the body. For the 13-byte body of an empty store and a zero count: 13 / 16 =
  // 0, so 32 + 16 * 4 = 96.
  const std::uint32_t capacity =
      32 + 16 * static_cast<std::uint32_t>(body.size() / 16 + 4);
  std::string r(region::kRegionMagic, 16);
  r += le(version) + le(capacity);
  // A negative `length` writes the body's true size; an explicit one lets a case claim more than
  // the capacity.
  r += le(length < 0 ? static_cast<std::uint32_t>(body.size())
                     : static_cast<std::uint32_t>(length));
  // The slot length goes in as 86, the placeholder run's length.
  r += le(86) + body;
  // Zero bytes pad the region to its capacity, as in the executable's own section.
  r.resize(capacity, '\0');
  return r;
}

std::string u32(std::uint32_t n) {
  return {static_cast<char>(n), static_cast<char>(n >> 8),
          static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// A field is its length, a zero slot count, its bytes and a closing NUL.
std::string field(const std::string& text) {
  return u32(static_cast<std::uint32_t>(text.size())) + u32(0) + text +
         std::string(1, '\0');
}

// An operation header is the opcode byte, the field-count byte and two zero bytes.
std::string op(int code, int fields) {
  return {static_cast<char>(code), static_cast<char>(fields), '\0', '\0'};
}

// The body is the empty store field, an operation count of 3, then each operation's header and its
// fields.
TEST(LaunchManifest, DecodesEveryOperation) {
  const std::string body = field("") + u32(3) + op(5, 3) + field("P") +
                           field(":") + field("/a") + op(10, 0) + op(7, 1) +
                           field("-x y");
  const std::string r = region(body);
  const LaunchManifest m = decode_manifest(r);
  ASSERT_EQ(m.ops.size(), 3u);
  EXPECT_EQ(m.ops[0].op, Op::Prefix);
  EXPECT_EQ(m.ops[0].field[2], "/a");
  EXPECT_EQ(m.ops[1].op, Op::Argv0Invoked);
  EXPECT_EQ(m.ops[2].field[0], "-x y");
}

// Names are the tools' to check: the launcher takes them as they stand.
TEST(LaunchManifest, NamesAreTakenAsTheyStand) {
  const std::string r = region(field("") + u32(2) + op(4, 1) + field("A=B") +
                               op(2, 2) + field("") + field("v"));
  const LaunchManifest m = decode_manifest(r);
  ASSERT_EQ(m.ops.size(), 2u);
  EXPECT_EQ(m.ops[0].field[0], "A=B");
  EXPECT_EQ(m.ops[1].field[0], "");
}

// The length 50 runs past the body, the length 1 leaves 'y' where the NUL belongs, and cutting to
// 20 bytes leaves less than the 32-byte header.
TEST(LaunchManifest, ADamagedRegionEndsTheRun) {
  const std::string store = field("");
  struct Case {
    std::string region, what;
  } cases[] = {
      {region(store + u32(1) + op(99, 1) + field("x")),
       "operation 1 has the unknown opcode 99"},
      {region(store + u32(1) + op(1, 2) + field("x")),
       "operation 1 (opcode 1) has 2 fields, not 1"},
      {region(store + u32(2) + op(1, 1) + field("x")), "operation 2 is cut short"},
      {region(store + u32(1) + op(1, 1) + u32(50) + u32(0) + "x"),
       "operation 1 is cut short"},
      {region(store + u32(1) + op(1, 1) + u32(1) + u32(0) + "xy"),
       "operation 1 has a field without its NUL byte"},
      {region(store + u32(0), 2), "version 2, not 1"},
      {region(store + u32(0), 1, 500), "body length 500 exceeds the capacity of 96 bytes"},
      {region(store + u32(1) + op(1, 1) + field("x")).substr(0, 20),
       "its header is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      decode_manifest(c.region);
      ADD_FAILURE() << "decoded";
    } catch (const testing::CaughtFailure& f) {
      // The caught failure's text is its printed form, with the reader's fault after the fixed
      // prefix.
      EXPECT_EQ(f.text, "Sys_error(\"damaged launch manifest: " + c.what + "\")");
    }
  }
}

}  // namespace
}  // namespace vostc
