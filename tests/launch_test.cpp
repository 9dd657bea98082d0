// The launcher as a user meets it: the built executable in a temporary
// install tree, run with exact arguments and environment, checked byte for
// byte on standard output, standard error and exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/placeholder.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

// Starts with ':' so it can follow the inherited PATH directly: an inherited PATH of "/usr/bin"
// gives ".../bin:/usr/bin:/usr/local/bin:...", and an empty one gives
// ".../bin::/usr/local/bin:...", which is what package_entries expects when nothing was inherited.
const std::string kSystemDirs = ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// The probe's report of an exec-mode run: its arguments, then its
// environment.
std::string probe_report(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  // One "argv:I:VALUE" line per argument, numbered from 0, then one "env:" line per binding in the
  // order given; callers that pass no bindings append the env lines themselves.
  std::string out;
  for (std::size_t i = 0; i < argv.size(); ++i)
    out += "argv:" + std::to_string(i) + ":" + argv[i] + "\n";
  for (const std::string& e : env) out += "env:" + e + "\n";
  return out;
}

std::string joined_lines(const std::vector<std::string>& v) {
  // Every line, the last included, ends in a newline, as the launcher prints them; an empty list
  // gives an empty string.
  std::string out;
  for (const std::string& s : v) out += s + "\n";
  return out;
}

// The five settings' entries for a launcher whose store is `store`, when
// the inherited PATH was `path` and nothing else was inherited.
std::vector<std::string> package_entries(const std::string& store,
                                         const std::string& path) {
  // The order here is not the launcher's, so callers sort both lists before comparing them.
  const std::string pkg = store + "/i/vost-ecbbc26e";
  return {"CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg + "/lib/stublibs:",
          "OCAMLPATH=" + pkg + "/lib:", "MAN_PATH=" + pkg + "/man:",
          "SHELL=env -i /bin/bash --norc --noprofile",
          "PATH=" + pkg + "/bin:" + path + kSystemDirs};
}

class Launch : public ::testing::Test {
 protected:
  TempDir tmp;
  // Members are initialised in declaration order, so root, store and target are each built from
  // the one before, once, when the fixture is made; a test that moves root must set store again
  // itself.
  std::string root = tmp / "R";
  std::string store = root + "/3";
  std::string target = store + "/i/vost-ecbbc26e/bin/vostc.exe";

  RunResult launch(std::vector<std::string> args, std::vector<std::string> env = {},
                   std::function<void()> in_child = {}) {
    // The launcher's own path goes first as argument 0; the environment is exactly the list given,
    // empty by default, and the hook is what the tests use to change the child's standard output,
    // directory or umask before the launcher starts.
    std::string launcher = root + "/bin/vostc";
    args.insert(args.begin(), launcher);
    return run({launcher, args, env, "", std::move(in_child)});
  }
};

TEST_F(Launch, WhereModePrintsTheTargetUnderTheFallbackRoot) {
  // No target file is installed: where mode only prints the path, so it succeeds without one.
  install_tree(root, /*with_target=*/false);
  RunResult r = launch({"----where"});
  EXPECT_EQ(r.out, target + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Launch, EnvModeListsInheritedBindingsInOrderThenNewOnes) {
  install_tree(root, false);
  // Duplicates, a binding without '=', an empty name, an '=' in a value, an empty value, a SHELL
  // to be replaced and a newline inside a value, all in one inherited list.
  RunResult r = launch({"----env"}, {"PATH=/usr/bin:/bin", "A=1", "NO_EQUALS",
                                     "=x", "B=x=y", "C=", "A=2",
                                     "SHELL=/bin/zsh", "N=two\nlines"});
  const std::string pkg = store + "/i/vost-ecbbc26e";
  // PATH and SHELL keep their inherited places with new values, the second A replaces the first in
  // the first one's place, NO_EQUALS is dropped, the newline is printed raw so N spans two lines,
  // and only the three variables nobody inherited follow at the end.
  EXPECT_EQ(r.out, joined_lines({
                       "PATH=" + pkg + "/bin:/usr/bin:/bin" + kSystemDirs,
                       "A=2",
                       "=x",
                       "B=x=y",
                       "C=",
                       "SHELL=env -i /bin/bash --norc --noprofile",
                       "N=two",
                       "lines",
                       "CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                           "/lib/stublibs:",
                       "OCAMLPATH=" + pkg + "/lib:",
                       "MAN_PATH=" + pkg + "/man:",
                   }));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Launch, EnvModeFromAnEmptyEnvironmentHoldsExactlyTheFiveSettings) {
  install_tree(root, false);
  RunResult r = launch({"----env"});
  std::vector<std::string> expected = package_entries(store, "");
  std::vector<std::string> got = lines(r.out);
  // Sorted on both sides: this checks that exactly the five settings appear, with PATH built from
  // an empty inherited PATH, not their order.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(r.status, 0);
}

TEST_F(Launch, ExecModeRunsTheTargetWithTheListedEnvironment) {
  install_tree(root);
  const std::vector<std::string> env = {"PATH=/usr/bin", "HOME=/home/u",
                                        "LANG=caf\xc3\xa9"};
  // The listing of env mode, run with the same bindings, is the environment exec mode must pass,
  // in the same order, since the two outputs are compared unsorted; the non-ASCII LANG value must
  // pass byte for byte.
  RunResult listed = launch({"----env"}, env);
  RunResult r = launch({"hello", "", "two words"}, env);
  // The empty argument must reach the target as an argument of its own.
  std::string expected = probe_report({target, "hello", "", "two words"}, {});
  for (const std::string& entry : lines(listed.out)) expected += "env:" + entry + "\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Launch, ModeWordsCountOnlyAsTheSoleExactArgument) {
  install_tree(root);
  // Each case is a mode word that is not alone, not exact in case or dashes, or padded by a blank,
  // or no argument at all; every one of them must run the target with the arguments unchanged.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"----where", "x"}, {"----env", "----env"}, {"----WHERE"},
      {"---where"}, {"----where "}, {" ----env"}, {"----Env"}, {"--where"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    std::vector<std::string> expected_argv = {target};
    expected_argv.insert(expected_argv.end(), args.begin(), args.end());
    RunResult r = launch(args);
    std::string out = probe_report(expected_argv, {});
    // Only the argument lines are compared: the probe's environment lines follow them.
    EXPECT_EQ(r.out.substr(0, out.size()), out);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Launch, TargetFailuresAreReportedWithTheErrorCallAndPath) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
    int mode;
    bool hold_open_for_writing;
    std::string error;
  };
  // A real program, so that each failure comes only from the mode bits, the file's format or the
  // open writer.
  const std::string elf = read_file(VOSTC_PROBE);
  const Case cases[] = {
      {"missing", "", 0, false, "ENOENT"},
      {"not executable", elf, 0644, false, "EACCES"},
      {"unknown format", std::string("\x01\x02\x03 not a program\n"), 0755, false,
       "ENOEXEC"},
      {"busy", elf, 0755, true, "EUNKNOWNERR 26"},
  };
  install_tree(root, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from no file; for the first, unlink finds none, and its result is not
    // checked.
    unlink(target.c_str());
    int fd = -1;
    if (!c.bytes.empty()) {
      write_file(target, c.bytes, c.mode);
      // A target held open for writing makes execve fail; O_CLOEXEC keeps this descriptor from
      // being inherited across the launch, and it is closed only after the run, since it must be
      // open while execve is tried.
      if (c.hold_open_for_writing) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    RunResult r = launch({"arg"}, {"PATH=/bin"});
    if (fd >= 0) close(fd);
    EXPECT_EQ(r.out, "");
    // The report names the errno, the call and the target path, then exit status 2.
    EXPECT_EQ(r.err, "Fatal error: exception Unix.Unix_error(Unix." + c.error +
                         ", \"execve\", \"" + target + "\")\n");
    EXPECT_EQ(r.status, 2);
  }
}

TEST_F(Launch, ReportLineEscapesTheBytesOfThePath) {
  // A root whose path holds two non-ASCII bytes, double quotes and a tab; store follows it, no
  // target is installed, and the failed execve's report shows the path escaped: each byte above
  // 127 as a backslash and three decimal digits, '"' as \" and the tab as \t.
  root = tmp / "caf\xc3\xa9 \"q\" tab\there/R";
  store = root + "/3";
  install_tree(root, false);
  RunResult r = launch({});
  EXPECT_EQ(r.err, "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"execve\", \"" +
                       tmp.path() + "/caf\\195\\169 \\\"q\\\" tab\\there/R/3/i/"
                       "vost-ecbbc26e/bin/vostc.exe\")\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(Launch, AnUnreadableWorkingDirectoryFailsEveryMode) {
  std::string launcher = install_tree(root);
  std::string gone = tmp / "gone";
  // gone is made again for each mode, entered as the working directory, then removed by the hook
  // in the child before the launcher starts; every mode, where and env included, must then fail
  // with status 2 and print nothing.
  for (const char* mode : {"----where", "----env", "run"}) {
    SCOPED_TRACE(mode);
    mkdir(gone.c_str(), 0755);
    RunResult r = run({launcher, {launcher, mode}, {}, gone,
                       [&] { rmdir(gone.c_str()); }});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Fatal error: exception Sys_error(\"No such file or directory\")\n");
    EXPECT_EQ(r.status, 2);
  }
}

// The system's own call stops at 4,095 bytes; the launcher reads a longer
// directory all the same (Hostile.AWorkingDirectoryLongerThanTheSystemReports
// has more).
TEST_F(Launch, AWorkingDirectoryOf4096BytesOrMoreIsRead) {
  std::string launcher = install_tree(root);
  // Built and entered one level at a time: the whole path is longer than
  // the system takes in one call.
  const std::string name(200, 'd');
  // fds[0] is the temporary directory; each new level is made and opened relative to the last
  // descriptor, so no call is given the whole path.
  std::vector<int> fds = {open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY)};
  std::size_t length = tmp.path().size();
  // Each level adds 201 bytes, a '/' and 200 'd's: from a temporary path of 20 bytes, twenty
  // levels reach 4,040 and a twenty-first 4,241, past the 4,100 wanted.
  while (length < 4100) {
    ASSERT_EQ(mkdirat(fds.back(), name.c_str(), 0755), 0);
    fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    length += 1 + name.size();
  }
  // The child enters the deepest directory by its descriptor; the target printed depends on the
  // root alone, but the run fails if the launcher cannot read its working directory.
  RunResult r = run({launcher, {launcher, "----where"}, {}, "",
                     [&] { fchdir(fds.back()); }});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, root + "/" + kTargetRel + "\n");
  EXPECT_EQ(r.status, 0);
  // Removed from the deepest up: each directory's descriptor is closed, then the directory is
  // removed through its parent's, and the temporary directory's descriptor is closed last.
  for (std::size_t i = fds.size() - 1; i > 0; --i) {
    close(fds[i]);
    unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
  }
  close(fds[0]);
}

TEST_F(Launch, OutputFailuresEndWithOneReportLine) {
  install_tree(root, false);
  struct Case {
    const char* what;
    std::function<void()> set_up_stdout;
    std::string err;
    int status;
  };
  // The read end is closed at once, so any write to broken[1] finds no reader and fails with a
  // broken pipe, in every case that uses it.
  int broken[2];
  ASSERT_EQ(pipe(broken), 0);
  close(broken[0]);
  // With SIGPIPE ignored the write error is reported like the others; with the default action the
  // launcher is killed by the signal, so it writes nothing to standard error and its status is 128
  // plus the signal number.
  const Case cases[] = {
      {"full device",
       [] { int fd = open("/dev/full", O_WRONLY); dup2(fd, 1); },
       "Fatal error: exception Sys_error(\"No space left on device\")\n", 2},
      {"closed", [] { close(1); },
       "Fatal error: exception Sys_error(\"Bad file descriptor\")\n", 2},
      {"broken pipe, SIGPIPE ignored",
       [&] { dup2(broken[1], 1); signal(SIGPIPE, SIG_IGN); },
       "Fatal error: exception Sys_error(\"Broken pipe\")\n", 2},
      {"broken pipe, SIGPIPE default",
       [&] { dup2(broken[1], 1); signal(SIGPIPE, SIG_DFL); }, "", 128 + SIGPIPE},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"----where", "----env"}) {
      SCOPED_TRACE(std::string(c.what) + " " + mode);
      // Both modes that print must fail the same way on the same output.
      RunResult r = launch({mode}, {}, c.set_up_stdout);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, c.status);
    }
  }
  close(broken[1]);
}

TEST_F(Launch, AFullNonBlockingPipeGetsNoPartialLine) {
  install_tree(root, false);
  int fds[2];
  // pipe2 makes both ends non-blocking: the filling loop stops when a write would block, and the
  // draining loop below stops once the pipe is empty instead of waiting.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string filler(512, 'x');
  std::size_t filled = 0;
  for (ssize_t n; (n = write(fds[1], filler.data(), filler.size())) > 0;) filled += n;
  RunResult r = launch({"----where"}, {}, [&] { dup2(fds[1], 1); });
  // The launcher's write would block, which it reports as Sys_blocked_io with status 2.
  EXPECT_EQ(r.err, "Fatal error: exception Sys_blocked_io\n");
  EXPECT_EQ(r.status, 2);
  std::string drained;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) drained.append(buf, n);
  // Only the filler comes back: not one byte of the launcher's line reached the pipe.
  EXPECT_EQ(drained, std::string(filled, 'x'));
  close(fds[0]);
  close(fds[1]);
}

// An installer rewrites the placeholder runs inside the executable; the
// launcher must then use the rewritten paths and ignore its own location.
TEST_F(Launch, RewrittenPlaceholdersAreUsedAsTheyStand) {
  std::string binary = read_file(VOSTC_BINARY);
  std::string real_store = tmp / "store";
  // The store path is padded at its front with '/' to 86 bytes; a store of 30 bytes gets 56
  // slashes. The launcher must use this text as it stands, slashes and all, as the expected
  // strings below show.
  std::string padded = std::string(86 - real_store.size(), '/') + real_store;
  std::size_t rewritten = 0;
  for (std::size_t at = binary.find(P); at != std::string::npos;
       at = binary.find(P, at + P.size())) {
    std::size_t end = at + P.size();
    // Only runs that no further '_' byte touches are rewritten.
    if ((at > 0 && binary[at - 1] == '_') || (end < binary.size() && binary[end] == '_'))
      continue;  // a longer run of underscores is not a placeholder
    binary.replace(at, P.size(), padded);
    ++rewritten;
  }
  EXPECT_GE(rewritten, 6u);  // the target and five package paths at least
  write_file(root + "/bin/vostc", binary, 0755);
  copy_executable(VOSTC_PROBE, real_store + "/i/vost-ecbbc26e/bin/vostc.exe");

  const std::string padded_target = padded + "/i/vost-ecbbc26e/bin/vostc.exe";
  // Where mode, env mode and exec mode must all use the padded store.
  EXPECT_EQ(launch({"----where"}).out, padded_target + "\n");
  std::vector<std::string> env = lines(launch({"----env"}, {"PATH=/bin"}).out);
  std::vector<std::string> expected = package_entries(padded, "/bin");
  std::sort(env.begin(), env.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(env, expected);
  RunResult r = launch({"x"}, {"PATH=/bin"});
  EXPECT_EQ(lines(r.out).at(0), "argv:0:" + padded_target);
  EXPECT_EQ(lines(r.out).at(1), "argv:1:x");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace vostc::testing
