/*
 * Checks the signature rules on Mach-O images built by the test fixture. A write made through the
 * tools must leave every code directory of every slice matching its pages. Each launcher that
 * macOS would refuse to run after the write must be turned away before the write. `written`
 * follows the tools' order: it asks launcher_write_fault first, then calls write_launcher_region.
 * The results are read back with the fixture's verifier and with launcher_region. Faults are
 * compared as whole sentences, so rewording a message changes these expectations.
 */
#include "toolkit/code_signature.h"

#include <gtest/gtest.h>

#include "support/macho_fixture.h"
#include "toolkit/launcher_layout.h"

namespace vostc::toolkit {
namespace {


using testing::kSha1;
using testing::kSha256;
using testing::MachoImage;

// The region of `file` with a store recorded, written as the tools write.
std::string written(std::string file) {
  region::Region region = launcher_region(file, "L");
  region.store = "/opt/store";
  // The slot is made exactly as long as the new store, 10 bytes for "/opt/store".
  region.slot_length = static_cast<std::uint32_t>(region.store.size());
  // A fault is reported, but the write still goes ahead, so the checks that follow still show what
  // the write did.
  if (auto fault = launcher_write_fault(file, region)) ADD_FAILURE() << *fault;
  write_launcher_region(file, region);
  return file;
}

TEST(CodeSignature, AWriteKeepsEveryHashTypeOfEverySliceValid) {
  std::string arm = MachoImage().bytes();
  // The arm64 image holds two code directories and the x86_64 image one, so the test covers a
  // second hash type and slices whose signatures differ.
  testing::sign(arm, {kSha256, kSha1});
  std::string intel = MachoImage{.cpu = testing::kX86_64}.bytes();
  testing::sign(intel, {kSha256});
  // The thin arm64 file and a universal file holding both slices get the same write; the universal
  // file shows that each slice's own signature is updated at its own offset.
  for (const std::string& file : {arm, testing::universal({arm, intel})}) {
    const std::string after = written(file);
    ASSERT_EQ(launcher_region(after, "L").store, "/opt/store");
    for (const testing::SliceBytes& slice : testing::slices_of(after)) {
      std::vector<int> types;
      // `types` receives the hash types the verifier checked, so comparing it below also proves
      // that no code directory was skipped.
      EXPECT_EQ(testing::verify_signature(slice.bytes, &types), std::nullopt);
      const std::vector<int> expected =
          slice.cpu == testing::kArm64 ? std::vector<int>{kSha256, kSha1}
                                       : std::vector<int>{kSha256};
      EXPECT_EQ(types, expected);
    }
  }
  // The verifier sees a write that leaves the hashes alone.
  std::string stale = arm;
  region::Region region = launcher_region(stale, "L");
  region.store = "/opt/store";
  region.slot_length = static_cast<std::uint32_t>(region.store.size());
  // Without this failing case, the passes above could come from a verifier that finds nothing
  // wrong.
  region::write_region(stale, region);
  EXPECT_EQ(testing::verify_signature(stale),
            "hash type 2: page 1 does not match");
}

TEST(CodeSignature, WritesThatWouldLeaveALauncherUnrunnableAreRefused) {
  std::string signed_arm = MachoImage().bytes();
  testing::sign(signed_arm, {kSha256});
  std::string certificate = MachoImage().bytes();
  testing::sign(certificate, {kSha256}, "a CMS signature");
  std::string hash_type = MachoImage().bytes();
  testing::sign(hash_type, {kSha256});
  std::string stale_elsewhere = signed_arm;
  // Flips one bit at 0x2100 = 8448, inside the 4096-byte page from 8192 to 12288 that the expected
  // fault names; the write's own range does not cover it.
  stale_elsewhere[0x2100] ^= 1;
  // A slot signed with its placeholder, then overwritten in place by an
  // installer's store, padded to the placeholder's length, without a new
  // signature.
  std::string stale_region = MachoImage().bytes();
  region::Region slotted = launcher_region(stale_region, "L");
  const std::string placeholder(region::kPlaceholderLength, region::kPlaceholderByte);
  slotted.ops = {{region::Op::Set, {{"P", {}}, {placeholder + "/bin", {0}}}}};
  region::write_region(stale_region, slotted);
  // Signed only after the slot holds the placeholder plus "/bin", so the signature covers the
  // placeholder bytes that are then overwritten.
  testing::sign(stale_region, {kSha256});
  std::string installed = "/installed";
  // Padded with '/' to the placeholder's length, so the replace below keeps every later byte where
  // it was signed.
  installed.resize(region::kPlaceholderLength, '/');
  stale_region.replace(stale_region.find(placeholder), installed.size(), installed);
  // 0x5000 + 0x100 = 20736, the byte that the damaged-blob fault names.
  const std::size_t sig = 0x5000 + 0x100;
  hash_type[sig + 20 + 37] = 4;  // the first code directory's hash type
  std::string superblob = signed_arm;
  // Flips a bit in the signature's first byte, so no blob is found there.
  superblob[sig] ^= 0x10;
  // Neither image has a signature; only the arm64 one must be refused.
  std::string intel = MachoImage{.cpu = testing::kX86_64, .signed_space = false}.bytes();
  std::string arm = MachoImage{.signed_space = false}.bytes();

  const struct {
    const char* name;
    std::string bytes;
    std::string fault;  // empty: accepted
  } cases[] = {
      {"signed ad hoc", signed_arm, ""},
      {"x86_64, unsigned", intel, ""},
      {"a placeholder overwritten in place", stale_region, ""},
      {"arm64, unsigned", arm,
       "its arm64 code has no code signature, and macOS runs no arm64 program "
       "without one: sign it ad hoc (codesign --sign - FILE), then write into it"},
      {"with a certificate", certificate,
       "it is signed with a certificate, which this write would void: sign it ad "
       "hoc instead (codesign --force --sign - FILE), write into it, then sign it "
       "again with the certificate"},
      {"a damaged blob", superblob,
       "its code signature is damaged: no signature blob at byte 20736"},
      {"an unknown hash type", hash_type,
       "its code signature is damaged: hash type 4, which is not SHA-1 or SHA-256"},
      {"changed since it was signed", stale_elsewhere,
       "its code signature does not match its bytes 8192 to 12288, which changed "
       "after it was signed: sign it again (codesign --force --sign - FILE)"},
      {"one slice unsigned", testing::universal({intel, arm}),
       "its arm64 slice: its arm64 code has no code signature, and macOS runs no "
       "arm64 program without one: sign it ad hoc (codesign --sign - FILE), then "
       "write into it"},
  };
  // value_or("") turns an accepted write into the empty string the table uses. In the universal
  // case only the arm64 slice fails, and its message is prefixed with that slice.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const region::Region region = launcher_region(c.bytes, "L");
    EXPECT_EQ(launcher_write_fault(c.bytes, region).value_or(""), c.fault);
  }
}

}  // namespace
}  // namespace vostc::toolkit
