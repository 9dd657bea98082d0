// The macOS builds (scripts/build-macos, run in the build phase) checked
// here, without a Mac: what the files are and import, and that the tools of
// this machine write into them and leave every signature valid, or refuse
// and leave them alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/macho_fixture.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

const std::string kBuilds = VOSTC_MACOS_BUILDS;

struct Arch {
  const char* dir;
  std::vector<std::uint32_t> cpus;
};
const Arch kArches[] = {{"macos-arm64", {kArm64}},
                        {"macos-x86_64", {kX86_64}},
                        {"macos-universal", {kArm64, kX86_64}}};

class MacosBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBuilds.empty()) GTEST_SKIP() << "configured with -DVOSTC_MACOS=OFF, or a sanitizer build";
  }
  static std::string path(const Arch& arch, const char* file) {
    return kBuilds + "/" + arch.dir + "/" + file;
  }
  static RunResult tool(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return run({program, args, {"PATH=/usr/bin:/bin"}, "", {}});
  }
  static RunResult llvm(const char* name, std::vector<std::string> args) {
    return tool(std::string(VOSTC_LLVM_BIN) + "/" + name, std::move(args));
  }
  TempDir tmp;
};

TEST_F(MacosBuild, FilesAreMachOOfTheirArchitectureAndImportOnlyLibSystem) {
  for (const Arch& arch : kArches) {
    for (const char* file : {"vostc-base", "vostc", "vostc-make", "vostc-relocate"}) {
      if (arch.cpus.size() == 2 && std::string(file).find("-base") == std::string::npos &&
          std::string(file) != "vostc")
        continue;  // the universal build joins the launchers only
      SCOPED_TRACE(path(arch, file));
      const std::string bytes = read_file(path(arch, file));
      ASSERT_FALSE(bytes.empty());
      std::vector<std::uint32_t> cpus;
      for (const SliceBytes& slice : slices_of(bytes)) cpus.push_back(slice.cpu);
      // llvm-lipo orders the slices its own way.
      std::sort(cpus.begin(), cpus.end());
      std::vector<std::uint32_t> wanted = arch.cpus;
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(cpus, wanted);
      // Without --arch all, llvm-objdump reads one slice of a universal file.
      RunResult used =
          llvm("llvm-objdump", {"--macho", "--arch", "all", "--dylibs-used", path(arch, file)});
      ASSERT_EQ(used.status, 0) << used.err;
      // One tab-indented line per library, under each slice's name.
      std::vector<std::string> dylibs;
      for (const std::string& line : lines(used.out))
        if (!line.empty() && line[0] == '\t') dylibs.push_back(line.substr(0, line.find(" (")));
      EXPECT_EQ(dylibs, std::vector<std::string>(arch.cpus.size(), "\t/usr/lib/libSystem.B.dylib"));
    }
  }
}

// The launcher carries no C++ runtime, and stays small: stripped, without
// its region, at most 64 KiB, and for arm64 besides the two writable
// segments (__DATA_CONST, __DATA) that Zig's linker always writes, each a
// whole 16 KiB page there (docs/macos.md has the segment table).
TEST_F(MacosBuild, LaunchersHaveNoCxxRuntimeAndAreSmall) {
  const struct {
    const Arch& arch;
    std::size_t limit;
  } cases[] = {{kArches[0], (64 + 2 * 16) * 1024}, {kArches[1], 64 * 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arch.dir);
    RunResult symbols = llvm("llvm-nm", {path(c.arch, "vostc-base")});
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    for (const char* cxx : {"__cxa_", "__gxx_personality", "__Znwm", "__ZdlPv", "__Unwind_Resume"})
      EXPECT_EQ(symbols.out.find(cxx), std::string::npos) << cxx;
    RunResult stripped = llvm("llvm-strip", {"-o", tmp / "stripped", path(c.arch, "vostc-base")});
    ASSERT_EQ(stripped.status, 0) << stripped.err;
    const std::size_t size = read_file(tmp / "stripped").size();
    RecordProperty(std::string(c.arch.dir) + "_stripped_bytes", std::to_string(size));
    EXPECT_LE(size - 16384, c.limit) << size << " bytes stripped";
  }
}

// Zig's linker signs arm64 executables: the verifier reads what an
// independent signer wrote before it judges the tools.
TEST_F(MacosBuild, TheVerifierAcceptsTheLinkersSignature) {
  const std::string base = read_file(path(kArches[0], "vostc-base"));
  std::vector<int> types;
  EXPECT_EQ(verify_signature(base, &types), std::nullopt);
  EXPECT_EQ(types, std::vector<int>{kSha256});
  std::string changed = base;
  changed[0x4010] ^= 1;
  EXPECT_NE(verify_signature(changed), std::nullopt);
}

// Each launcher made by vostc-make and relocated by vostc-relocate: every
// signed slice still verifies, in every hash type it had, and its region
// reads back as the manifest, as it does in a launcher for this machine.
TEST_F(MacosBuild, MadeAndRelocatedLaunchersStaySignedAndReadBack) {
  const std::string manifest = std::string(VOSTC_SOURCE_DIR) + "/tests/data/other.manifest";
  const RunResult expected = tool(VOSTC_RELOCATE, {"--show", VOSTC_OTHER_LAUNCHER});
  ASSERT_EQ(expected.status, 0) << expected.err;
  // A second hash type as an older signer writes it, by the tests' signer.
  std::string two_types = read_file(path(kArches[0], "vostc-base"));
  sign(two_types, {kSha256, kSha1});
  write_file(tmp / "two-types", two_types, 0755);
  const std::vector<std::string> bases = {path(kArches[0], "vostc-base"),
                                          path(kArches[1], "vostc-base"),
                                          path(kArches[2], "vostc-base"), tmp / "two-types"};
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    const std::string launcher = tmp / "otherlaunch";
    RunResult made = tool(VOSTC_MAKE, {"--launcher", base, "-o", launcher, manifest});
    ASSERT_EQ(made.status, 0) << made.err;
    RunResult shown = tool(VOSTC_RELOCATE, {"--show", launcher});
    EXPECT_EQ(shown.out, expected.out) << shown.err;
    RunResult relocated = tool(VOSTC_RELOCATE, {launcher, "/opt/vostc store"});
    ASSERT_EQ(relocated.status, 0) << relocated.err;
    shown = tool(VOSTC_RELOCATE, {"--show", launcher});
    EXPECT_NE(shown.out.find("/opt/vostc store"), std::string::npos) << shown.out;
    for (const SliceBytes& slice : slices_of(read_file(launcher))) {
      SCOPED_TRACE(slice.cpu == kArm64 ? "arm64" : "x86_64");
      std::vector<int> before, after;
      const auto base_slices = slices_of(read_file(base));
      for (const SliceBytes& b : base_slices)
        if (b.cpu == slice.cpu) verify_signature(b.bytes, &before);
      if (slice.cpu == kX86_64 && before.empty()) {
        EXPECT_EQ(verify_signature(slice.bytes), "no LC_CODE_SIGNATURE");
        continue;
      }
      EXPECT_EQ(verify_signature(slice.bytes, &after), std::nullopt);
      EXPECT_EQ(after, before);
    }
  }
  // The default manifest, made in the build by this machine's vostc-make.
  for (const Arch& arch : kArches)
    for (const SliceBytes& slice : slices_of(read_file(path(arch, "vostc"))))
      if (slice.cpu == kArm64) {
        EXPECT_EQ(verify_signature(slice.bytes), std::nullopt) << arch.dir;
      }
}

TEST_F(MacosBuild, LaunchersThatCannotStaySignedAreRefusedUntouched) {
  const std::string arm = read_file(path(kArches[0], "vostc"));
  const std::string intel = read_file(path(kArches[1], "vostc"));
  std::string blob = arm;
  const std::size_t signature = arm.rfind(std::string("\xfa\xde\x0c\xc0", 4));
  blob[signature + 3] = 0;
  std::string certificate = arm;
  sign(certificate, {kSha256}, std::string(64, 'c'));
  std::string unsigned_arm = intel;
  unsigned_arm[4] = 0x0c;  // the header's CPU type: arm64
  unsigned_arm[7] = 0x01;
  const struct {
    const char* name;
    std::string bytes, fault;
  } cases[] = {
      {"a damaged signature blob", blob, "its code signature is damaged: no signature blob"},
      {"cut short", arm.substr(0, arm.size() - 100), "cut short or damaged: its segment __LINKEDIT ends"},
      {"signed with a certificate", certificate, "it is signed with a certificate, which this write would void"},
      {"arm64 without a signature", unsigned_arm, "its arm64 code has no code signature"},
      {"one slice of a universal file", universal({certificate, intel}), "its arm64 slice: it is signed with a certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string launcher = tmp / "vostc";
    write_file(launcher, c.bytes, 0755);
    RunResult relocated = tool(VOSTC_RELOCATE, {launcher, "/opt/store"});
    EXPECT_EQ(relocated.status, 1);
    EXPECT_NE(relocated.err.find(c.fault), std::string::npos) << relocated.err;
    EXPECT_TRUE(read_file(launcher) == c.bytes) << "the launcher was changed";
    RunResult made = tool(VOSTC_MAKE, {"--launcher", launcher, "-o", tmp / "made", "--target", "/x"});
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find(c.fault), std::string::npos) << made.err;
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"vostc"});
  }
}

}  // namespace
}  // namespace vostc::testing
