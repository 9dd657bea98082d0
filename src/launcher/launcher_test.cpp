// The launch manifest and the main sequence at function level: mode dispatch, the where, env and exec plans, and the failures
// of exec mode, with a Startup built by hand.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include "support/environ.h"
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/failure_text.h"
#include "launcher/launch_manifest.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"
#include "support/manifests.h"
#include "support/placeholder.h"

namespace vostc {
namespace {

using namespace std::literals;

const std::string kTargetTail = "/i/vost-ecbbc26e/bin/vostc.exe";

// --- Helpers -----------------------------------------------------------------

using testing::Environ;

// The startup values and the environment map of one run, made by hand.
// The map points into `env`, which must outlive it.
struct Started {
  Startup startup;
  EnvMap envMap;
};

Started make_startup(const std::string& cur_executable,
                     const Environ& env = {}, HostKind host = HostKind::Posix) {
  return Started{{false, host, "/home/u", arena().copy(cur_executable)},
                 seedEnvMap(env.get(), false)};
}

Plan run_main_sequence(const LaunchManifest& manifest, Started& started,
                       Slice<Bytes> args) {
  return vostc::run_main_sequence(manifest, started.startup, started.envMap,
                                  args);
}

// An argument vector whose strings live as long as the object (the views
// point at NUL-terminated storage, as run() gives them).
class Args {
 public:
  Args(std::initializer_list<std::string> args) : strings_(args) {}
  Array<Bytes> views() const { return to_array(strings_); }

 private:
  std::vector<std::string> strings_;
};

std::vector<std::string> sorted(const Array<Bytes>& views) {
  std::vector<std::string> out = strings(views);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> strings(const EnvEntries& env) {
  return strings(env.views());
}

std::vector<std::string> sorted(const EnvEntries& env) {
  return sorted(env.views());
}

// Runs `f` and returns the Failure it throws; fails the test if it throws
// none.
Failure failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const testing::CaughtFailure& caught) {
    return caught.failure;
  }
  ADD_FAILURE() << "no failure was raised";
  return Failure::sys_error("<none>");
}

// A small manifest: a short target and two settings, "@STORE@" in them
// standing for the placeholder. Its strings may hold NUL bytes.
struct SmallManifest {
  std::deque<std::string> texts;  // what the operations' fields view
  std::vector<Operation> ops;
  LaunchManifest manifest;
  SmallManifest(std::string_view target, const std::vector<EnvSetting>& rows)
      : ops(testing::target_and_settings(stored(target), stored(rows))),
        manifest{Slice<Operation>(ops)} {}
  SmallManifest(const SmallManifest&) = delete;

 private:
  Bytes stored(Bytes text) {
    std::string& t = texts.emplace_back(text.data(), text.size());
    for (std::size_t at; (at = t.find("@STORE@")) != std::string::npos;)
      t.replace(at, 7, P);
    return Bytes(t.data(), t.size());
  }
  std::vector<EnvSetting> stored(const std::vector<EnvSetting>& rows) {
    std::vector<EnvSetting> out;
    for (const EnvSetting& row : rows) out.push_back({row.name, stored(row.value)});
    return out;
  }
};

// --- The manifest -------------------------------------------------------

TEST(LaunchManifestTest, SettingsInTableOrder) {
  const std::vector<EnvSetting> settings = testing::settings_of(testing::shipped_manifest());
  ASSERT_EQ(settings.size(), 6u);
  struct Row {
    std::string name, value;
    std::size_t length;
  };
  const std::vector<Row> rows = {
      {"CAML_LD_LIBRARY_PATH",
       P + "/i/vost-ecbbc26e/stublibs:" + P +
           "/i/vost-ecbbc26e/lib/stublibs:$CAML_LD_LIBRARY_PATH",
       249},
      {"OCAMLPATH", P + "/i/vost-ecbbc26e/lib:$OCAMLPATH", 117},
      {"MAN_PATH", P + "/i/vost-ecbbc26e/man:$MAN_PATH", 116},
      {"PATH", P + "/i/vost-ecbbc26e/bin:$PATH", 112},
      {"SHELL", "env -i /bin/bash --norc --noprofile", 35},
      {"PATH", "$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", 50},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(settings[i].name, rows[i].name);
    EXPECT_EQ(settings[i].value, rows[i].value);
    EXPECT_EQ(settings[i].value.size(), rows[i].length);
  }
}

// The number of runs of exactly 86 '_' bytes in `s`, failing on longer runs.
std::size_t placeholder_runs(Bytes s) {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '_') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && s[j] == '_') ++j;
    EXPECT_TRUE(j - i == 1 || j - i == 86) << "run of " << j - i << " in " << s;
    runs += (j - i == 86);
    i = j;
  }
  return runs;
}

TEST(LaunchManifestTest, PlaceholderOccurrences) {
  const std::vector<EnvSetting> settings = testing::settings_of(testing::shipped_manifest());
  EXPECT_EQ(placeholder_runs(testing::target_of(testing::shipped_manifest())), 1u);
  const std::array<std::size_t, 6> expected = {2, 1, 1, 1, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(placeholder_runs(settings[i].value), expected[i]);
    EXPECT_EQ(placeholder_runs(settings[i].name), 0u);
  }
}

// --- select_mode -------------------------------------------------------------

TEST(SelectModeTest, Table) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
  };
  const std::vector<Case> cases = {
      {{"vostc", "----where"}, Mode::Where},
      {{"vostc", "----env"}, Mode::Env},
      // Element 0 is not looked at.
      {{"", "----where"}, Mode::Where},
      {{"----env", "----where"}, Mode::Where},
      {{"----where", "----env"}, Mode::Env},
      // Anything else is exec mode.
      {{}, Mode::Exec},
      {{"vostc"}, Mode::Exec},
      {{"----where"}, Mode::Exec},
      {{"----env"}, Mode::Exec},
      {{"vostc", "----where", "x"}, Mode::Exec},
      {{"vostc", "----env", "x"}, Mode::Exec},
      {{"vostc", "----where", ""}, Mode::Exec},
      {{"vostc", "x", "----where"}, Mode::Exec},
      {{"vostc", "----WHERE"}, Mode::Exec},
      {{"vostc", "----Where"}, Mode::Exec},
      {{"vostc", "----ENV"}, Mode::Exec},
      {{"vostc", "---where"}, Mode::Exec},
      {{"vostc", "---env"}, Mode::Exec},
      {{"vostc", "-----where"}, Mode::Exec},
      {{"vostc", "----where "}, Mode::Exec},
      {{"vostc", " ----where"}, Mode::Exec},
      {{"vostc", "----env "}, Mode::Exec},
      {{"vostc", "----env\n"}, Mode::Exec},
      {{"vostc", "----where=x"}, Mode::Exec},
      {{"vostc", "----wher"}, Mode::Exec},
      {{"vostc", "----whereX"}, Mode::Exec},
      {{"vostc", "----where\0"s}, Mode::Exec},
      {{"vostc", "----en"}, Mode::Exec},
      {{"vostc", ""}, Mode::Exec},
      {{"vostc", "build"}, Mode::Exec},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) {
      trace += '[';
      trace += a;
      trace += ']';
    }
    SCOPED_TRACE(trace);
    const std::vector<Bytes> args(c.args.begin(), c.args.end());
    EXPECT_EQ(select_mode(args), c.mode);
  }
}

// --- The main sequence with the real manifest --------------------------------

const std::string kOptTarget = "/opt/pkg/3" + kTargetTail;

const std::vector<std::string> kEmptyEnvList = {
    "CAML_LD_LIBRARY_PATH=/opt/pkg/3/i/vost-ecbbc26e/stublibs:"
    "/opt/pkg/3/i/vost-ecbbc26e/lib/stublibs:",
    "MAN_PATH=/opt/pkg/3/i/vost-ecbbc26e/man:",
    "OCAMLPATH=/opt/pkg/3/i/vost-ecbbc26e/lib:",
    "PATH=/opt/pkg/3/i/vost-ecbbc26e/bin::/usr/local/bin:/usr/bin:/bin:"
    "/usr/sbin:/sbin",
    "SHELL=env -i /bin/bash --norc --noprofile",
};

// The manifest the build wrote into the default launcher, held to the
// design's own example: installed as /opt/pkg/bin/vostc with its
// placeholder intact and run with `build`, it runs the program under
// /opt/pkg/3 with the five variables set; its two words select the modes.
TEST(MainSequenceTest, ShippedLauncherRunsTheDesignsExample) {
  const LaunchManifest& shipped = testing::shipped_manifest();
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {{"vostc", "build"}, Mode::Exec,
       {"/opt/pkg/3/i/vost-ecbbc26e/bin/vostc.exe", "build"}},
      {{"vostc", "----where"}, Mode::Where, {}},
      {{"vostc", "----env"}, Mode::Env, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Started s = make_startup("/opt/pkg/bin/vostc");
    const std::vector<Bytes> args(c.args.begin(), c.args.end());
    const Plan plan =
        run_main_sequence(shipped, s, Slice<Bytes>(args.data(), args.size()));
    EXPECT_EQ(plan.mode, c.mode);
    // Env mode prints no target, so it has none rewritten.
    if (c.mode != Mode::Env) {
      EXPECT_EQ(plan.target, "/opt/pkg/3/i/vost-ecbbc26e/bin/vostc.exe");
    }
    EXPECT_EQ(strings(plan.argv), c.argv);
    EXPECT_EQ(sorted(plan.envList), kEmptyEnvList);
  }
}

TEST(MainSequenceTest, WhereModeGivesTheTargetUnderTheFallbackRoot) {
  Started s = make_startup("/opt/pkg/bin/vostc");
  Args args = {"vostc", "----where"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(plan.mode, Mode::Where);
  EXPECT_EQ(plan.target, kOptTarget);
  EXPECT_TRUE(plan.argv.empty());
  // The environment is built in every mode.
  EXPECT_EQ(sorted(plan.envList), kEmptyEnvList);
}

TEST(MainSequenceTest, EnvModeGivesTheRewrittenEnvironment) {
  Started s = make_startup("/opt/pkg/bin/vostc");
  Args args = {"vostc", "----env"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(plan.mode, Mode::Env);
  EXPECT_EQ(sorted(plan.envList), kEmptyEnvList);
  EXPECT_TRUE(plan.argv.empty());
  for (std::string_view e : svs(plan.envList.views())) EXPECT_EQ(e.data()[e.size()], '\0');
}

TEST(MainSequenceTest, EnvModeKeepsInheritedVariablesAndRewritesThem) {
  Environ env = {"PATH=/usr/bin:/bin", "HOME=/home/u", "FOO=" + P + "/lib",
                 "SHELL=/bin/zsh"};
  Started s = make_startup("/x/bin/vostc", env);
  Args args = {"vostc", "----env"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(sorted(plan.envList),
            (std::vector<std::string>{
                "CAML_LD_LIBRARY_PATH=/x/3/i/vost-ecbbc26e/stublibs:"
                "/x/3/i/vost-ecbbc26e/lib/stublibs:",
                "FOO=/x/3/lib",
                "HOME=/home/u",
                "MAN_PATH=/x/3/i/vost-ecbbc26e/man:",
                "OCAMLPATH=/x/3/i/vost-ecbbc26e/lib:",
                "PATH=/x/3/i/vost-ecbbc26e/bin:/usr/bin:/bin:/usr/local/bin:"
                "/usr/bin:/bin:/usr/sbin:/sbin",
                "SHELL=env -i /bin/bash --norc --noprofile",
            }));
}

TEST(MainSequenceTest, ExecModeReplacesArgumentZeroOnly) {
  const std::vector<Args> cases = {
      {"vostc", "build"},
      {"./vostc", "a", "", "b c", "--x=1"},
      {"/usr/local/bin/vostc", "----where", "x"},
      {"vostc", "----env", "----where"},
      {"vostc", "----WHERE"},
      {"vostc", "---where"},
      {"vostc", "----where "},
      {"vostc", "---env"},
      {"", "\xC3\xA9\n"},
  };
  for (const Args& a : cases) {
    const Array<Bytes> in = a.views();
    SCOPED_TRACE(str(in[1]));
    Started s = make_startup("/opt/pkg/bin/vostc");
    const Plan plan = run_main_sequence(testing::sample_manifest(), s, in);
    EXPECT_EQ(plan.mode, Mode::Exec);
    EXPECT_EQ(plan.target, kOptTarget);
    ASSERT_EQ(plan.argv.size(), in.size());
    EXPECT_EQ(plan.argv[0], plan.target);
    for (std::size_t i = 1; i < in.size(); ++i) EXPECT_EQ(plan.argv[i], in[i]);
    for (std::string_view v : svs(plan.argv)) EXPECT_EQ(v.data()[v.size()], '\0');
    EXPECT_EQ(sorted(plan.envList), kEmptyEnvList);
  }
}

TEST(MainSequenceTest, ExecModeWithNoArgumentGivesTheTargetAlone) {
  Started s = make_startup("/opt/pkg/bin/vostc");
  Args args = {"anything"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(plan.mode, Mode::Exec);
  EXPECT_EQ(strings(plan.argv), (std::vector<std::string>{kOptTarget}));
}

TEST(MainSequenceTest, WhereTargetEqualsExecTarget) {
  for (const char* exe : {"/opt/pkg/bin/vostc", "/vostc", "/x/vostc",
                          "/opt/a\\b/bin/vostc", "/$d/bin/vostc"}) {
    SCOPED_TRACE(exe);
    Started sw = make_startup(exe), se = make_startup(exe);
    Args where = {"vostc", "----where"}, exec = {"vostc", "x"};
    const Plan pw = run_main_sequence(testing::sample_manifest(), sw, where.views());
    const Plan pe = run_main_sequence(testing::sample_manifest(), se, exec.views());
    EXPECT_EQ(pw.target, pe.target);
    EXPECT_EQ(pe.argv[0], pw.target);
    EXPECT_EQ(sorted(pw.envList), sorted(pe.envList));
  }
}

TEST(MainSequenceTest, TargetPathsForLauncherLocations) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/x/bin/vostc", "/x/3" + kTargetTail},
      {"/vostc", "/3" + kTargetTail},
      {"/x/vostc", "/3" + kTargetTail},
      {"/opt/a\\b/bin/vostc", "/opt/a/b/3" + kTargetTail},
      {"/$d/bin/vostc", "/$d/3" + kTargetTail},
  };
  for (const auto& [exe, target] : cases) {
    SCOPED_TRACE(exe);
    Started s = make_startup(exe);
    Args args = {"vostc", "----where"};
    EXPECT_EQ(run_main_sequence(testing::sample_manifest(), s, args.views()).target,
              target);
  }
}

TEST(MainSequenceTest, WindowsHostKeepsTheTemplatesSlashes) {
  Started s = make_startup("D:\\x\\bin\\vostc.exe", {}, HostKind::Windows);
  Args args = {"vostc", "----where"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(plan.target, "D:\\x\\3" + kTargetTail);
}

TEST(MainSequenceTest, SettingsReplaceInheritedBindingsInPlace) {
  Environ env = {"SHELL=/bin/zsh"};
  Started s = make_startup("/opt/pkg/bin/vostc", env);
  Args args = {"vostc", "----env"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  ASSERT_EQ(plan.envList.size(), 5u);
  EXPECT_EQ(plan.envList[0], "SHELL=env -i /bin/bash --norc --noprofile");
}

// --- Exec mode failures ------------------------------------------------------

// Each failure as the fatal report prints it. A NUL byte cannot reach the
// kernel: the target is checked first (ENOENT, as the kernel would find no
// such file), then the arguments, then the environment (EINVAL), each
// named by the first offending string as it would have been passed.
TEST(ExecFailureTest, Table) {
  const std::vector<EnvSetting> bad_entry = {{"E", "e\0"sv}};
  struct Case {
    const char* what;
    std::string_view target;  // empty: the shipped manifest
    std::vector<EnvSetting> settings;
    std::string cur_executable;
    std::vector<std::string> args;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"no argument at all", {}, {}, "/opt/pkg/bin/vostc", {},
       R"(Invalid_argument("index out of bounds"))"},
      {"no argument, a small manifest", "@STORE@/t", {{"V", "v"}}, "/r/bin/l", {},
       R"(Invalid_argument("index out of bounds"))"},
      {"NUL in the target", "@STORE@/t\0x"sv, {{"V", "v"}}, "/r/bin/l",
       {"l", "arg"}, R"(Unix.Unix_error(Unix.ENOENT, "execve", "/r/3/t\000x"))"},
      {"NUL in the install root", {}, {}, "/r\0s/bin/vostc"s, {"vostc"},
       R"(Unix.Unix_error(Unix.ENOENT, "execve", "/r\000s/3/i/vost-ecbbc26e/bin/vostc.exe"))"},
      {"NUL in two arguments", "@STORE@/t", {{"V", "v"}}, "/r/bin/l",
       {"l", "ok", "a\0b"s, "c\0d"s},
       R"(Unix.Unix_error(Unix.EINVAL, "execve", "a\000b"))"},
      {"NUL in two entries, one rewritten", "@STORE@/t",
       {{"A", "ok"}, {"B", "@STORE@\0b"sv}, {"C", "c\0"sv}}, "/r/bin/l",
       {"l", "ok"}, R"(Unix.Unix_error(Unix.EINVAL, "execve", "B=/r/3\000b"))"},
      {"target, argument and entry", "@STORE@/t\0"sv, bad_entry, "/r/bin/l",
       {"l", "x\0"s}, R"(Unix.Unix_error(Unix.ENOENT, "execve", "/r/3/t\000"))"},
      {"target and entry", "@STORE@/t\0"sv, bad_entry, "/r/bin/l", {"l", "x"},
       R"(Unix.Unix_error(Unix.ENOENT, "execve", "/r/3/t\000"))"},
      {"target and argument", "@STORE@/t\0"sv, {}, "/r/bin/l", {"l", "x\0"s},
       R"(Unix.Unix_error(Unix.ENOENT, "execve", "/r/3/t\000"))"},
      {"argument and entry", "@STORE@/t", bad_entry, "/r/bin/l", {"l", "x\0"s},
       R"(Unix.Unix_error(Unix.EINVAL, "execve", "x\000"))"},
      {"entry", "@STORE@/t", bad_entry, "/r/bin/l", {"l", "x"},
       R"(Unix.Unix_error(Unix.EINVAL, "execve", "E=e\000"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallManifest small(c.target, c.settings);
    const LaunchManifest& manifest =
        c.target.empty() ? testing::sample_manifest() : small.manifest;
    Started s = make_startup(c.cur_executable);
    const std::vector<Bytes> args(c.args.begin(), c.args.end());
    const Failure f = failure_of([&] {
      run_main_sequence(manifest, s, Slice<Bytes>(args.data(), args.size()));
    });
    EXPECT_EQ(to_string(f), c.printed);
  }
}

TEST(ExecFailureTest, WhereAndEnvModesDoNotDependOnArgumentZero) {
  // The diagnostic modes need exactly two elements; whatever element 0 is,
  // they work where exec mode with no element fails.
  for (Mode mode : {Mode::Where, Mode::Env}) {
    Started s = make_startup("/opt/pkg/bin/vostc");
    Args args = {"", mode == Mode::Where ? "----where" : "----env"};
    const Plan plan =
        run_main_sequence(testing::sample_manifest(), s, args.views());
    EXPECT_EQ(plan.mode, mode);
    EXPECT_EQ(sorted(plan.envList), kEmptyEnvList);
  }
}

TEST(ExecFailureTest, NulInArgumentZeroDoesNotMatter) {
  // Element 0 is replaced by the target before anything is checked.
  SmallManifest small("@STORE@/t", {{"V", "v"}});
  Started s = make_startup("/r/bin/l");
  Args args = {"l\0x"s, "y"};
  const Plan plan = run_main_sequence(small.manifest, s, args.views());
  EXPECT_EQ(strings(plan.argv), (std::vector<std::string>{"/r/3/t", "y"}));
  EXPECT_EQ(plan.argv[0], plan.target);
}

TEST(ExecFailureTest, DiagnosticModesDoNotCheckForNul) {
  SmallManifest small("@STORE@/t\0"sv, {{"E", "e\0"sv}});
  for (const char* word : {"----where", "----env"}) {
    SCOPED_TRACE(word);
    Started s = make_startup("/r/bin/l");
    Args args = {"l", word};
    const Plan plan = run_main_sequence(small.manifest, s, args.views());
    EXPECT_EQ(strings(plan.envList), (std::vector<std::string>{"E=e\0"s}));
  }
}

// --- The main sequence with a small manifest ---------------------------------

TEST(SmallManifestTest, SettingsAndFallbackApplyInOrder) {
  SmallManifest small("@STORE@/t", {{"V", "@STORE@/v:$V"}, {"W", "$V|$V"}});
  Environ env = {"V=old", "U=" + P + "_"};
  Started s = make_startup("/r/bin/l", env);
  Args args = {"l", "x"};
  const Plan plan = run_main_sequence(small.manifest, s, args.views());
  EXPECT_EQ(plan.target, "/r/3/t");
  EXPECT_EQ(strings(plan.argv), (std::vector<std::string>{"/r/3/t", "x"}));
  // V keeps its first place; U holds one run of the placeholder's length
  // and a leftover '_'.
  EXPECT_EQ(strings(plan.envList),
            (std::vector<std::string>{"V=/r/3/v:old", "U=/r/3_",
                                      "W=/r/3/v:old|/r/3/v:old"}));
}

TEST(SmallManifestTest, OverwrittenPlaceholderPassesUnchanged) {
  // An installer left no run of the placeholder's length: the target and
  // every entry are what it left, whatever the launcher's location.
  SmallManifest small("/store/t", {{"V", "/store/v:$V"}});
  for (const char* exe : {"/r/bin/l", "/l", "/a/b/c/d"}) {
    SCOPED_TRACE(exe);
    Started s = make_startup(exe);
    Args args = {"l", "x"};
    const Plan plan = run_main_sequence(small.manifest, s, args.views());
    EXPECT_EQ(plan.target, "/store/t");
    EXPECT_EQ(strings(plan.envList), (std::vector<std::string>{"V=/store/v:"}));
  }
}

// A privileged run uses only the store written into it: a run of '_' that
// expansion makes stays as it is, where an unprivileged run puts the root
// found beside the launcher in its place.
TEST(SmallManifestTest, APrivilegedRunAppliesNoFallback) {
  const std::string half(region::kPlaceholderLength / 2, '_');
  SmallManifest small("/s/t", {{"A", half}, {"B", "$A$A/lib"}});
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "plain");
    Started s = make_startup("/r/bin/l");
    s.startup.secure = secure;
    Args args = {"l", "x"};
    const Plan plan = run_main_sequence(small.manifest, s, args.views());
    EXPECT_EQ(plan.target, "/s/t");
    EXPECT_EQ(strings(plan.envList),
              (std::vector<std::string>{
                  "A=" + half, secure ? "B=" + P + "/lib" : "B=/r/3/lib"}));
  }
}

// A relative target names a file in the working directory of whoever runs
// a privileged launcher: that run stops in every mode, before anything is
// printed or run. An unprivileged one runs it as written.
TEST(SmallManifestTest, APrivilegedRunRefusesARelativeTarget) {
  for (const char* target : {"sbin-tool/run", "./run", "~/run", ""}) {
    SmallManifest small(target, {});
    for (const char* mode : {"----where", "----env", "x"}) {
      SCOPED_TRACE(std::string(target) + " " + mode);
      Started s = make_startup("/r/bin/l");
      s.startup.secure = true;
      Args args = {"l", mode};
      if (*target == '\0') {
        // No target at all: env mode still prints the environment.
        if (std::string(mode) == "----env") {
          EXPECT_EQ(run_main_sequence(small.manifest, s, args.views()).mode,
                    Mode::Env);
        }
        continue;
      }
      const Failure f =
          failure_of([&] { run_main_sequence(small.manifest, s, args.views()); });
      EXPECT_EQ(f.kind, FailureKind::Sys_error);
      EXPECT_EQ(str(f.message),
                std::string(sv(kRelativePrivilegedTarget)) + ": " + target);
      Started plain = make_startup("/r/bin/l");
      EXPECT_EQ(run_main_sequence(small.manifest, plain, args.views()).mode,
                select_mode(args.views()));
    }
  }
}

// --- print_plan --------------------------------------------------------------

// What print_plan writes for `plan`, read back through a pipe.
std::string printed(const Plan& plan) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return "";
  }
  print_plan(plan, fds[1]);
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return out;
}

TEST(PrintPlanTest, WhereModePrintsTheTargetLine) {
  Started s = make_startup("/opt/pkg/bin/vostc");
  Args args = {"vostc", "----where"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(printed(plan), kOptTarget + "\n");
}

TEST(PrintPlanTest, EnvModePrintsOneLinePerEntryInOrder) {
  Environ env = {"A=1", "NL=x\ny"};
  Started s = make_startup("/opt/pkg/bin/vostc", env);
  Args args = {"vostc", "----env"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  std::string expected;
  for (std::string_view e : svs(plan.envList.views())) {
    expected += e;
    expected += '\n';
  }
  EXPECT_EQ(printed(plan), expected);
  // The value with a newline spans two lines: one more line than entries.
  const std::string out = printed(plan);
  EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')),
            plan.envList.size() + 1);
}

TEST(PrintPlanTest, ExecModePrintsNothing) {
  Started s = make_startup("/opt/pkg/bin/vostc");
  Args args = {"vostc", "x"};
  const Plan plan = run_main_sequence(testing::sample_manifest(), s, args.views());
  EXPECT_EQ(printed(plan), "");
}

}  // namespace
}  // namespace vostc
