// One table of crafted manifest regions, each held against the launcher's
// reading of its own region and the tools' reading of a file: what one
// refuses, the others refuse in the same words, both in the code and in
// the built launcher, vostc-relocate and vostc-make.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "launcher/launch_manifest.h"
#include "region/codec.h"
#include "support/failure_catch.h"
#include "support/placeholder.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

using region::Field;
using region::Op;
using region::Region;

std::string le(std::uint32_t n) {
  return {static_cast<char>(n), static_cast<char>(n >> 8),
          static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// The `capacity` bytes of a region holding `r`'s store and operations.
std::string bytes_of(Region r, std::uint32_t capacity) {
  r.offset = 0;
  r.capacity = capacity;
  std::string bytes(capacity, '\0');
  region::write_region(bytes, r);
  return bytes;
}

// Target P/bin/t, set NAME P:$X, add-flag -x: the operations start at 45,
// the add-flag's text at 285, and the body ends at 288.
Region sample() {
  Region r;
  r.ops = {{Op::Target, {{P + "/bin/t", {0}}}},
           {Op::Set, {{"NAME", {}}, {P + ":$X", {0}}}},
           {Op::AddFlag, {{"-x", {}}}}};
  return r;
}

struct Case {
  std::function<std::string(std::uint32_t capacity)> region;
  std::string what;
};

std::function<std::string(std::uint32_t)> poked(std::size_t at, std::string bytes) {
  return [=](std::uint32_t capacity) {
    std::string r = bytes_of(sample(), capacity);
    r.replace(at, bytes.size(), bytes);
    return r;
  };
}

std::function<std::string(std::uint32_t)> made(std::function<void(Region&)> change) {
  return [=](std::uint32_t capacity) {
    Region r = sample();
    change(r);
    return bytes_of(r, capacity);
  };
}

// Every way a region can break a rule that the launcher once ran anyway,
// and some it always refused.
const Case kCases[] = {
    // A count too small hides the operations after it.
    {poked(41, le(2)), "15 bytes after the last operation"},
    {poked(41, le(4)), "operation 4 is cut short"},
    {poked(45 + 2, "\1"), "operation 1 has nonzero reserved bytes"},
    {poked(45, "\100"), "operation 1 has the unknown opcode 64"},
    {poked(45 + 1, "\2"), "operation 1 (opcode 1) has 2 fields, not 1"},
    {poked(16, le(2)), "version 2, not 1"},
    {poked(28, le(85)), "slot length 85 for no recorded store"},
    {poked(285, std::string(1, '\0')), "operation 3 has a field holding a NUL byte"},
    {poked(24, le(256 + 4)), "4 bytes after the last operation"},
    {made([](Region& r) {
       r.ops[1].fields[1] = {P + ":" + P, {87, 0}};
     }),
     "operation 2 has slots out of order or overlapping"},
    {made([](Region& r) {
       r.store = "/s";
       r.slot_length = 2;
       r.ops = {{Op::Target, {{"/x/bin/t", {0}}}}};
     }),
     "operation 1 has a slot that does not hold the store it records"},
};

TEST(RegionTable, TheLauncherAndTheToolsGiveOneVerdictInTheSameWords) {
  install_failure_handler();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string r = c.region(1024);
    try {
      decode_manifest(Bytes(r));
      ADD_FAILURE() << "the launcher runs it";
    } catch (const CaughtFailure& f) {
      EXPECT_EQ(f.text, "Sys_error(\"damaged launch manifest: " + c.what + "\")");
    }
    try {
      region::find_region("\177ELF" + r + "tail");
      ADD_FAILURE() << "the tools read it";
    } catch (const region::RegionError& e) {
      EXPECT_EQ(e.what(), "damaged manifest region: " + c.what);
    }
  }
  // The sample itself is read alike by both.
  const std::string r = bytes_of(sample(), 1024);
  const LaunchManifest m = decode_manifest(Bytes(r));
  const Region tools = region::find_region(r);
  ASSERT_EQ(m.ops.size(), tools.ops.size());
  for (std::size_t i = 0; i < m.ops.size(); ++i)
    for (std::size_t f = 0; f < tools.ops[i].fields.size(); ++f)
      EXPECT_EQ(m.ops[i].field[f], tools.ops[i].fields[f].text);
}

// The same regions written into a built launcher: the launcher stops before
// it runs anything, and neither tool reads, shows or rewrites it.
TEST(RegionTable, TheBuiltLauncherAndToolsRefuseEachAlike) {
  TempDir tmp;
  const std::string base = read_file(VOSTC_BASE);
  const Region fresh = region::find_region(base);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string file = base;
    file.replace(fresh.offset, fresh.capacity, c.region(fresh.capacity));
    const std::string launcher = tmp / "l";
    write_file(launcher, file, 0755);
    const RunResult ran = run({launcher, {"l", "----where"}, {}, "", {}});
    EXPECT_EQ(ran.err, "Fatal error: exception Sys_error(\"damaged launch manifest: " +
                           c.what + "\")\n");
    EXPECT_EQ(ran.status, 2);
    const std::string words = ": damaged manifest region: " + c.what + "\n";
    const RunResult shown =
        run({VOSTC_RELOCATE, {"vostc-relocate", "--show", launcher}, {}, "", {}});
    EXPECT_EQ(shown.err, "vostc-relocate: " + launcher + words);
    const RunResult relocated =
        run({VOSTC_RELOCATE, {"vostc-relocate", launcher, "/s"}, {}, "", {}});
    EXPECT_EQ(relocated.err, "vostc-relocate: " + launcher + words);
    EXPECT_EQ(relocated.status, 1);
    const RunResult made = run({VOSTC_MAKE,
                                {"vostc-make", "--launcher", launcher, "-o",
                                 tmp / "out", "--target", "/t"},
                                {}, "", {}});
    EXPECT_EQ(made.err, "vostc-make: " + launcher + words);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(read_file(launcher), file);
  }
}

// Files whose region the launcher would not read as the tools would: a
// capacity patched past the region (with zero bytes after it too, which
// the launcher never reads), an executable cut short just past it, and a
// broken magic with another launcher's region appended, or a sound region
// put inside the broken one's bytes. Neither tool shows, rewrites or copies
// them, and both say what the launcher says.
TEST(RegionTable, TheToolsRefuseALauncherLaidOutOtherwiseThanItReads) {
  TempDir tmp;
  const std::string base = read_file(VOSTC_BASE);
  const Region fresh = region::find_region(base);
  const std::string other = read_file(VOSTC_OTHER_LAUNCHER);
  const Region other_region = region::find_region(other);
  const std::string at = std::to_string(fresh.offset);
  std::string decoy = base;
  decoy[fresh.offset + 15] = 'x';
  decoy.replace(fresh.offset + 256, 1024, bytes_of(sample(), 1024));
  std::string wider = base;
  wider.replace(fresh.offset + 20, 4, le(fresh.capacity + 16));
  wider.replace(fresh.offset + fresh.capacity, 16, std::string(16, '\0'));
  const std::string past = "capacity " + std::to_string(fresh.capacity + 16) +
                           " runs past the end of the " +
                           std::to_string(fresh.capacity) +
                           " bytes that hold it";
  struct Case {
    std::string name, file, launcher_err, tool_err;
  } cases[] = {
      {"a region inside a broken one", decoy, "its magic is damaged",
       "damaged manifest region: its magic is damaged"},
      {"capacity past the region, zero bytes after it", wider, past,
       "damaged manifest region: " + past},
      {"capacity 30000", base.substr(0, fresh.offset + 20) + le(30000) +
                             base.substr(fresh.offset + 24),
       "capacity 30000 runs past the end of the " +
           std::to_string(fresh.capacity) + " bytes that hold it",
       ""},
      {"cut short past the region",
       base.substr(0, fresh.offset + fresh.capacity + 1), "", ""},
      {"broken magic, another region appended",
       base.substr(0, fresh.offset + 15) + "x" + base.substr(fresh.offset + 16) +
           other.substr(other_region.offset, other_region.capacity),
       "its magic is damaged", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string launcher = tmp / "l";
    write_file(launcher, c.file, 0755);
    const RunResult ran = run({launcher, {"l", "----where"}, {}, "", {}});
    if (!c.launcher_err.empty()) {
      EXPECT_EQ(ran.err, "Fatal error: exception Sys_error(\"damaged launch manifest: " +
                             c.launcher_err + "\")\n");
    }
    EXPECT_NE(ran.status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"vostc-relocate", "--show", launcher},
          {"vostc-relocate", launcher, "/s"},
          {"vostc-relocate", tmp.path(), "/s"}}) {
      const RunResult r = run({VOSTC_RELOCATE, args, {}, "", {}});
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 1) << r.err;
      if (!c.tool_err.empty()) {
        EXPECT_TRUE(r.err.ends_with(": " + c.tool_err + "\n")) << r.err;
      }
      EXPECT_TRUE(r.err.starts_with("vostc-relocate: " + launcher + ": ")) << r.err;
    }
    const RunResult made = run({VOSTC_MAKE,
                                {"vostc-make", "--launcher", launcher, "-o",
                                 tmp / "out", "--target", "/t"},
                                {}, "", {}});
    EXPECT_EQ(made.status, 1);
    EXPECT_TRUE(made.err.starts_with("vostc-make: " + launcher + ": ")) << made.err;
    if (!c.tool_err.empty()) {
      EXPECT_EQ(made.err, "vostc-make: " + launcher + ": " + c.tool_err + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "out"));
    EXPECT_EQ(read_file(launcher), c.file);
  }
}

// The tools hold no whole magic in their own files, so that one named as a
// launcher is "not a launcher", not a region of some unknown version.
TEST(RegionTable, AToolsOwnFileIsNoLauncher) {
  for (const char* tool : {VOSTC_MAKE, VOSTC_RELOCATE}) {
    SCOPED_TRACE(tool);
    const RunResult shown =
        run({VOSTC_RELOCATE, {"vostc-relocate", "--show", tool}, {}, "", {}});
    EXPECT_EQ(shown.err, std::string("vostc-relocate: ") + tool +
                             ": not a launcher (no manifest region)\n");
    EXPECT_EQ(shown.status, 1);
  }
}

}  // namespace
}  // namespace vostc::testing
