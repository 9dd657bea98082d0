// The install-root fallback: the root beside the launcher and the rewriter
// that puts it in place of every remaining placeholder run.
#include "env/fallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "env/env_map.h"
#include "launcher/launch_manifest.h"
#include "support/bytes_print.h"
#include "support/manifests.h"
#include "support/placeholder.h"

namespace vostc {
namespace {

std::string underscores(std::size_t n) { return std::string(n, '_'); }

// --- installRoot -------------------------------------------------------------

struct RootCase {
  HostKind host;
  std::string_view cur_executable;
  std::string_view install_root;
};

TEST(ExpandFallbackTest, InstallRootIsTheDirectoryThreeBesideTheLaunchers) {
  const std::vector<RootCase> cases = {
      {HostKind::Posix, "/opt/pkg/bin/vostc", "/opt/pkg/3"},
      {HostKind::Posix, "/x/bin/vostc", "/x/3"},
      // The root directory: /.. and /../3 normalise to /3.
      {HostKind::Posix, "/vostc", "/3"},
      {HostKind::Posix, "/x/vostc", "/3"},
      // A backslash in the directory path becomes a slash.
      {HostKind::Posix, "/opt/a\\b/bin/vostc", "/opt/a/b/3"},
      // "." and ".." in the launcher's (unnormalised) path.
      {HostKind::Posix, "/opt/./pkg/bin/vostc", "/opt/pkg/3"},
      {HostKind::Posix, "/a/b/../bin/vostc", "/a/3"},
      {HostKind::Posix, "//vostc", "/3"},
      // A "$" stays literal.
      {HostKind::Posix, "/$HOME/bin/vostc", "/$HOME/3"},
      // Names that only begin like "." or "..", and a trailing slash.
      {HostKind::Posix, "/a/.x/bin/vostc", "/a/.x/3"},
      {HostKind::Posix, "/a/.../..b/vostc", "/a/.../3"},
      {HostKind::Posix, "/a/b./bin/vostc", "/a/b./3"},
      {HostKind::Posix, "/a/bin/vostc/", "/a/3"},
      // A relative path (not produced by resolve_path) stays relative.
      {HostKind::Posix, "bin/vostc", "3"},
      {HostKind::Posix, "vostc", "3"},
      // Windows: the drive is kept against "..", separators are backslashes.
      {HostKind::Windows, "D:\\x\\bin\\vostc.exe", "D:\\x\\3"},
      {HostKind::Windows, "D:/x/bin/vostc.exe", "D:\\x\\3"},
      {HostKind::Windows, "D:\\bin\\vostc.exe", "D:\\3"},
      {HostKind::Windows, "D:\\vostc.exe", "D:\\3"},
      // Cygwin: the POSIX normalisation with Cygwin dirname and concat.
      {HostKind::Cygwin, "/x/bin/vostc", "/x/3"},
      {HostKind::Cygwin, "/x/a\\bin\\vostc", "/x/a/3"},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(std::string(c.cur_executable));
    EXPECT_EQ(expandFallback(P.size(), c.cur_executable, c.host).install_root(),
              c.install_root);
  }
}

TEST(ExpandFallbackTest, TargetPathOfTheManifest) {
  const Bytes target = testing::sample_target();
  EXPECT_EQ(expandFallback(P.size(), "/opt/pkg/bin/vostc",
                           HostKind::Posix)(target),
            "/opt/pkg/3/i/vost-ecbbc26e/bin/vostc.exe");
  EXPECT_EQ(expandFallback(P.size(), "/vostc", HostKind::Posix)(
                target),
            "/3/i/vost-ecbbc26e/bin/vostc.exe");
  // On Windows the template's slashes stay after the root.
  EXPECT_EQ(expandFallback(P.size(), "D:\\x\\bin\\vostc.exe",
                           HostKind::Windows)(target),
            "D:\\x\\3/i/vost-ecbbc26e/bin/vostc.exe");
}

TEST(ExpandFallbackTest, AnyRunLength) {
  const FallbackRewriter r = expandFallback(3, "/x/bin/vostc", HostKind::Posix);
  EXPECT_EQ(r("abc"), "abc");
  EXPECT_EQ(r("___"), "/x/3");
  EXPECT_EQ(r("a____"), "a/x/3_");
}

// --- The rewriter ------------------------------------------------------------

class RewriterTest : public ::testing::Test {
 protected:
  const FallbackRewriter rewrite =
      expandFallback(P.size(), "/x/bin/vostc", HostKind::Posix);
};

TEST_F(RewriterTest, RunLengths) {
  struct Case {
    std::size_t run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, ""},
      {1, "_"},
      {85, underscores(85)},
      {86, "/x/3"},
      {87, "/x/3_"},
      {100, "/x/3" + underscores(14)},
      {171, "/x/3" + underscores(85)},
      {172, "/x/3/x/3"},
      {258, "/x/3/x/3/x/3"},
      {259, "/x/3/x/3/x/3_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    EXPECT_EQ(rewrite(underscores(c.run)), c.expected);
    EXPECT_EQ(rewrite.changes(underscores(c.run)), c.run >= 86);
    // The same inside other text.
    std::string text = "a", expected = "a";
    text += underscores(c.run);
    text += 'b';
    expected += c.expected;
    expected += 'b';
    EXPECT_EQ(rewrite(text), expected);
  }
}

TEST_F(RewriterTest, EveryOtherByteIsCopied) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (c != '_') all += static_cast<char>(c);
  EXPECT_EQ(rewrite(all), all);
  EXPECT_FALSE(rewrite.changes(all));
  EXPECT_EQ(rewrite(""), "");
}

TEST_F(RewriterTest, SeparateRunsAreEachReplaced) {
  EXPECT_EQ(rewrite(P + ":" + P), "/x/3:/x/3");
  EXPECT_EQ(rewrite(P + "/i/vost-ecbbc26e/stublibs:" + P +
                    "/i/vost-ecbbc26e/lib/stublibs:"),
            "/x/3/i/vost-ecbbc26e/stublibs:/x/3/i/vost-ecbbc26e/lib/stublibs:");
  // Overwritten in one place and not in another.
  EXPECT_EQ(rewrite("/store/i/a:" + P + "/i/b"), "/store/i/a:/x/3/i/b");
  // Underscores next to a placeholder make one longer run: the leftmost 86
  // are replaced and the rest follow the root.
  EXPECT_EQ(rewrite("__" + P + "__"), "/x/3____");
  EXPECT_EQ(rewrite("__/" + P + "/__"), "__//x/3/__");
}

TEST_F(RewriterTest, AppliedTwiceGivesTheSameResult) {
  const std::string once = str(rewrite(P + "/lib:" + underscores(100)));
  EXPECT_EQ(rewrite(once), once);
  EXPECT_EQ(rewrite(P + "/lib:" + underscores(100)), once);
}

TEST(RewriterInsertTest, InsertedRootIsNotSearchedAgain) {
  // A launcher below a directory named by 86 '_' bytes: the root holds a
  // placeholder run itself, which is inserted once and not rewritten.
  const std::string exe = "/" + P + "/bin/vostc";
  const FallbackRewriter r = expandFallback(P.size(), exe, HostKind::Posix);
  ASSERT_EQ(r.install_root(), "/" + P + "/3");
  EXPECT_EQ(r(P + "/lib"), "/" + P + "/3/lib");
  EXPECT_EQ(r(P + P), "/" + P + "/3/" + P + "/3");
}

TEST(RewriterInsertTest, DollarInTheRootStaysLiteral) {
  const FallbackRewriter r =
      expandFallback(P.size(), "/$d/bin/vostc", HostKind::Posix);
  EXPECT_EQ(r("PATH=" + P + "/bin:$PATH"), "PATH=/$d/3/bin:$PATH");
}

TEST(RewriterInsertTest, RootWithBackslashesIsInsertedByteForByte) {
  const FallbackRewriter r =
      expandFallback(P.size(), "D:\\x\\bin\\vostc.exe", HostKind::Windows);
  EXPECT_EQ(r("A=" + P + "\\1"), "A=D:\\x\\3\\1");
}

// --- rewrite_entries ---------------------------------------------------------

// The environment a launcher at `exe` hands on, `map` rewritten in place as
// a run rewrites it, sorted (its order is not specified).
std::vector<std::string> rewritten(EnvMap& map, const std::string& exe) {
  EnvEntries env = map.take_entries();
  rewrite_entries(expandFallback(P.size(), exe, HostKind::Posix), env);
  for (Bytes e : env.views()) EXPECT_EQ(e.data()[e.size()], '\0') << e;
  std::vector<std::string> entries = strings(env.views());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> rewritten(const std::vector<std::string>& inherited,
                                   const std::string& exe) {
  std::vector<const char*> process_env;
  for (const std::string& e : inherited) process_env.push_back(e.c_str());
  process_env.push_back(nullptr);
  EnvMap map = seedEnvMap(process_env.data(), false);
  return rewritten(map, exe);
}

TEST(RewriteEntriesTest, RewritesWholeEntriesNamesIncluded) {
  EXPECT_EQ(rewritten({"FOO=" + P + "/lib", P + "=v", "X" + P + "Y=" + P},
                      "/x/bin/vostc"),
            (std::vector<std::string>{"/x/3=v", "FOO=/x/3/lib", "X/x/3Y=/x/3"}));
}

TEST(RewriteEntriesTest, UntouchedEntriesPassAsTheyAre) {
  const std::string home = "HOME=/home/u";
  const std::string shorter = "SHORT=" + underscores(85);
  EXPECT_EQ(rewritten({home, "PATH=" + P + "/bin:/usr/bin", shorter},
                      "/x/bin/vostc"),
            (std::vector<std::string>{home, "PATH=/x/3/bin:/usr/bin", shorter}));
  // An entry without a run is the same bytes, not a copy.
  const FallbackRewriter r = expandFallback(P.size(), "/x/bin/vostc", HostKind::Posix);
  EXPECT_EQ(r(home).data(), home.data());
  EXPECT_EQ(r(shorter).data(), shorter.data());
}

TEST(RewriteEntriesTest, OverwrittenPlaceholderChangesNothing) {
  // An installer replaced every run: every entry comes back byte for byte,
  // whatever the launcher's location.
  const std::vector<std::string> in = {
      "PATH=/store/i/vost-ecbbc26e/bin:/usr/bin",
      "SHELL=env -i /bin/bash --norc --noprofile"};
  for (const std::string& exe :
       {std::string("/x/bin/vostc"), std::string("/vostc"), "/" + P + "/vostc"}) {
    SCOPED_TRACE(exe);
    EXPECT_EQ(rewritten(in, exe), in);
  }
}

// The whole environment of a launcher at /x/bin/vostc: expandEnv, then the
// fallback.
TEST(RewriteEntriesTest, ManifestEnvironmentUnderTheFallbackRoot) {
  const std::string inherited_path = "PATH=" + P + "/i/other/bin:/usr/bin";
  const std::string inherited_foo = "FOO=" + P + "/lib";
  const char* process_env[] = {inherited_path.c_str(), inherited_foo.c_str(),
                           "BAR=baz", nullptr};
  EnvMap map = seedEnvMap(process_env, false);
  apply_settings(map, testing::sample_settings());
  const std::vector<std::string> entries = rewritten(map, "/x/bin/vostc");
  EXPECT_EQ(entries,
            (std::vector<std::string>{
                "BAR=baz",
                "CAML_LD_LIBRARY_PATH=/x/3/i/vost-ecbbc26e/stublibs:"
                "/x/3/i/vost-ecbbc26e/lib/stublibs:",
                "FOO=/x/3/lib",
                "MAN_PATH=/x/3/i/vost-ecbbc26e/man:",
                "OCAMLPATH=/x/3/i/vost-ecbbc26e/lib:",
                "PATH=/x/3/i/vost-ecbbc26e/bin:/x/3/i/other/bin:/usr/bin:"
                "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                "SHELL=env -i /bin/bash --norc --noprofile",
            }));
}

// Many entries that hold a placeholder run, beside the few the settings
// made (one with a NUL byte of its own): each is read and rewritten in
// constant time, where reading one once passed over every entry rewritten
// before it. 300,000 of them take a fraction of a second of processor
// time; read that way, they took minutes.
TEST(RewriteEntriesTest, ManyPlaceholderValuesInLinearTime) {
  constexpr int kCount = 300000;
  std::vector<std::string> inherited;
  for (int i = 0; i < kCount; ++i) {
    // Appended piece by piece (GCC 12 warns wrongly about "V" + s).
    std::string entry = "V";
    entry += std::to_string(i);
    entry += '=';
    entry += P;
    inherited.push_back(entry);
  }
  std::vector<const char*> process_env;
  for (const std::string& e : inherited) process_env.push_back(e.c_str());
  process_env.push_back(nullptr);
  EnvMap map = seedEnvMap(process_env.data(), false);
  apply_settings(map, testing::sample_settings());
  const std::string with_nul = std::string("x\0", 2) + P;
  apply_env_operation(map, Operation{Op::Set, {"NUL", with_nul, {}}}, false);
  const std::clock_t start = std::clock();
  EnvEntries env = map.take_entries();
  const FallbackRewriter rewriter =
      expandFallback(P.size(), "/x/bin/vostc", HostKind::Posix);
  rewrite_entries(rewriter, env);
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_LT(seconds, 2.0) << seconds << " s";
  // As env and exec modes read the list: the entries with NUL bytes apart.
  env.settle();
  ASSERT_EQ(env.size(), static_cast<std::size_t>(kCount) + 6);
  std::size_t roots = 0;
  for (std::size_t i = 0; i < env.size(); ++i) {
    const std::string e = str(env[i]);
    if (e.starts_with("V")) {
      ASSERT_TRUE(e.ends_with("=/x/3")) << e;
      ++roots;
    } else if (e.starts_with("PATH=")) {
      EXPECT_TRUE(e.starts_with("PATH=/x/3/i/vost-ecbbc26e/bin:")) << e;
    } else if (e.starts_with("NUL=")) {
      EXPECT_EQ(e, std::string("NUL=x\0/x/3", 10));
    }
  }
  EXPECT_EQ(roots, static_cast<std::size_t>(kCount));
}

}  // namespace
}  // namespace vostc
