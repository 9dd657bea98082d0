// Every operation of a manifest, in a launcher that vostc-make made from
// the base launcher and run end to end: the environment it leaves, the
// arguments and the directory the program gets.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

// A tree R/bin/l made by vostc-make from `manifest`, with the probe at
// R/3/bin/probe; the store is left to the fallback (R/3).
struct Made {
  TempDir tmp;
  std::string launcher, store;
  RunResult made;
  explicit Made(const std::string& manifest) {
    launcher = tmp / "R/bin/l";
    store = tmp / "R/3";
    copy_executable(VOSTC_PROBE, store + "/bin/probe");
    mkdir((tmp / "R/bin").c_str(), 0755);
    write_file(tmp / "m.manifest", manifest);
    made = run({VOSTC_MAKE,
                {"vostc-make", "--launcher", VOSTC_BASE, "-o", launcher,
                 tmp / "m.manifest"},
                {}, "", {}});
  }
};

// NAME=VALUE lines of ----env, by name.
std::map<std::string, std::string> env_of(const std::string& out) {
  std::map<std::string, std::string> found;
  for (const std::string& line : lines(out)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) found[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return found;
}

// Each operation on X against X unset, empty and bound to "old". nullopt:
// X is not in the environment.
TEST(Operations, EachAgainstUnsetEmptyAndSet) {
  using V = std::optional<std::string>;
  struct Case {
    std::string row;
    V unset, empty, set;
  } cases[] = {
      {"set X a", "a", "a", "a"},
      {"set X", "", "", ""},
      {"set X $X:a", ":a", ":a", "old:a"},
      {"set-default X a", "a", "", "old"},
      {"unset X", std::nullopt, std::nullopt, std::nullopt},
      {"prefix X : a", "a", "a", "a:old"},
      {"suffix X : a", "a", "a", "old:a"},
      {"prefix X : $NOTHING", std::nullopt, "", "old"},
      {"suffix X : $NOTHING", std::nullopt, "", "old"},
      {"prefix X :: @STORE@/lib", "STORE/lib", "STORE/lib", "STORE/lib::old"},
      {"suffix X ; $HOME", "/h", "/h", "old;/h"},
      {"clear-env X", std::nullopt, "", "old"},
      {"clear-env HOME X", std::nullopt, "", "old"},
      {"clear-env HOME", std::nullopt, std::nullopt, std::nullopt},
      {"clear-env", std::nullopt, std::nullopt, std::nullopt},
      // A pattern keeps every name it begins, and no name shorter than it.
      {"clear-env HOME X*", std::nullopt, "", "old"},
      {"clear-env *", std::nullopt, "", "old"},
      {"clear-env XY*", std::nullopt, std::nullopt, std::nullopt},
      {"set-if-empty X a", "a", "a", "old"},
      // An element already there moves to where the new one goes; only
      // whole elements compare, byte for byte.
      {"prefix X : old", "old", "old", "old"},
      {"suffix X : x:old", "x:old", "x:old", "x:old"},
      {"prefix X : OLD:old/", "OLD:old/", "OLD:old/", "OLD:old/:old"},
      {"set X $X:/b:/a\nprefix X : /a", "/a::/b", "/a::/b", "/a:old:/b"},
      {"set X /a:$X:/a\nsuffix X : /a", ":/a", ":/a", "old:/a"},
      {"prefix X :: old", "old", "old", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Made m("target @STORE@/bin/probe\n" + c.row + "\n");
    ASSERT_EQ(m.made.status, 0) << m.made.err;
    const std::pair<std::vector<std::string>, V> inherited[] = {
        {{"HOME=/h"}, c.unset}, {{"HOME=/h", "X="}, c.empty},
        {{"HOME=/h", "X=old"}, c.set}};
    for (const auto& [env, expected] : inherited) {
      SCOPED_TRACE(env.size() == 1 ? "unset" : env[1]);
      RunResult r = run({m.launcher, {"l", "----env"}, env, "", {}});
      ASSERT_EQ(r.status, 0) << r.err;
      const auto found = env_of(r.out);
      const auto it = found.find("X");
      V value = it == found.end() ? V() : V(it->second);
      V want = expected;
      if (want && want->starts_with("STORE"))
        want = m.store + want->substr(5);
      EXPECT_EQ(value, want);
    }
  }
}

// clear-env leaves only the named variables of those bound when it runs,
// inherited or set before it; rows after it set what they set, and the
// program gets exactly that environment.
TEST(Operations, ClearEnvKeepsOnlyTheNamedVariables) {
  Made m(
      "target @STORE@/bin/probe\n"
      "set EARLY e\n"
      "set KEPT_SET k\n"
      "clear-env HOME EMPTY KEPT_SET ABSENT LC_*\n"
      "set LATE $HOME$DROP$EARLY\n");
  ASSERT_EQ(m.made.status, 0) << m.made.err;
  const std::vector<std::string> env = {"HOME=/h", "EMPTY=", "DROP=1",
                                        "PATH=/bin", "LC_ALL=C", "LC=1",
                                        "LC_TIME=t"};
  RunResult shown = run({m.launcher, {"l", "----env"}, env, "", {}});
  EXPECT_EQ(shown.out,
            "HOME=/h\nEMPTY=\nLC_ALL=C\nLC_TIME=t\nKEPT_SET=k\nLATE=/h\n");
  EXPECT_EQ(shown.status, 0);
  RunResult ran = run({m.launcher, {"l"}, env, "", {}});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::vector<std::string> got;
  for (const std::string& line : lines(ran.out))
    if (line.starts_with("env:")) got.push_back(line.substr(4));
  EXPECT_EQ(got, (std::vector<std::string>{"HOME=/h", "EMPTY=", "LC_ALL=C",
                                           "LC_TIME=t", "KEPT_SET=k",
                                           "LATE=/h"}));
}

// Operations apply in file order, each against what the ones before left.
TEST(Operations, ApplyInFileOrder) {
  Made m(
      "target @STORE@/bin/probe\n"
      "unset A\n"
      "set-default A first\n"
      "set-default A second\n"
      "prefix P : $A\n"
      "suffix P : z\n"
      "set B $P\n"
      "unset P\n");
  ASSERT_EQ(m.made.status, 0) << m.made.err;
  RunResult r = run({m.launcher, {"l", "----env"}, {"A=x", "P=p"}, "", {}});
  EXPECT_EQ(r.out, "A=first\nB=first:p:z\n");
  EXPECT_EQ(r.status, 0);
}

TEST(Operations, FlagsAndArgumentZero) {
  const std::string flags =
      "add-flag -x y\n"
      "add-flag --conf=@STORE@/etc\n"
      "append-flag $HOME\n"
      "add-flag second\n"
      "append-flag last one\n";
  struct Case {
    std::string argv0_row, argv0;
  } cases[] = {
      {"", "STORE/bin/probe"},
      {"argv0 target\n", "STORE/bin/probe"},
      {"argv0 invoked\n", "./as-called"},
      {"argv0 probe-tool\n", "probe-tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0_row);
    Made m("target @STORE@/bin/probe\n" + flags + c.argv0_row);
    ASSERT_EQ(m.made.status, 0) << m.made.err;
    RunResult r = run({m.launcher, {"./as-called", "a", "b c"}, {}, "", {}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string argv0 = c.argv0;
    if (argv0.starts_with("STORE")) argv0 = m.store + argv0.substr(5);
    std::vector<std::string> args;
    for (const std::string& line : lines(r.out))
      if (line.starts_with("argv:")) args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{
                        "argv:0:" + argv0, "argv:1:-x y",
                        "argv:2:--conf=" + m.store + "/etc", "argv:3:second",
                        "argv:4:a", "argv:5:b c", "argv:6:$HOME",
                        "argv:7:last one"}));
  }
}

// The directory the program starts in; one that cannot be entered is one
// report line naming chdir.
TEST(Operations, ChangeDirectory) {
  Made m(
      "target /bin/pwd\n"
      "set SUB work\n"
      "chdir @STORE@/$SUB\n");
  ASSERT_EQ(m.made.status, 0) << m.made.err;
  ASSERT_EQ(mkdir((m.store + "/work").c_str(), 0755), 0);
  RunResult r = run({m.launcher, {"l"}, {}, "", {}});
  EXPECT_EQ(r.out, m.store + "/work\n");
  EXPECT_EQ(r.status, 0);
  // ----where and ----env do not change directory.
  EXPECT_EQ(run({m.launcher, {"l", "----where"}, {}, "", {}}).out, "/bin/pwd\n");

  ASSERT_EQ(rmdir((m.store + "/work").c_str()), 0);
  RunResult gone = run({m.launcher, {"l"}, {}, "", {}});
  EXPECT_EQ(gone.out, "");
  EXPECT_EQ(gone.err,
            "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"chdir\", \"" +
                m.store + "/work\")\n");
  EXPECT_EQ(gone.status, 2);
}

// A caller's directory that holds a module of a package's name: with
// `prefix`, an unset PYTHONPATH gains no empty element, which Python would
// read as that directory.
TEST(Operations, PrefixKeepsTheCallersDirectoryOutOfTheSearchPath) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
  const std::string program =
      "target /usr/bin/python3\n"
      "add-flag -P\n"
      "add-flag -c\n"
      "add-flag import json; print(json.__name__)\n";
  TempDir caller;
  write_file(caller / "json.py", "__name__ = 'decoy'\n");
  struct Case {
    std::string row, imported;
  } cases[] = {
      {"prefix PYTHONPATH : @STORE@/lib/python", "json"},
      // The form that set made before: an empty element when unset.
      {"set PYTHONPATH @STORE@/lib/python:$PYTHONPATH", "decoy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Made m(program + c.row + "\n");
    ASSERT_EQ(m.made.status, 0) << m.made.err;
    RunResult r = run({m.launcher, {"l"}, {}, caller.path(), {}});
    EXPECT_EQ(r.out, c.imported + "\n") << r.err;
  }
}

}  // namespace
}  // namespace vostc::testing
