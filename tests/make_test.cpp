// vostc-make as an installer or a build runs it: what it refuses, naming
// the manifest line or the option, with the output left as it was; what it
// writes, and how.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "region/codec.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

using region::Op;

RunResult make(const std::vector<std::string>& args, const std::string& cwd = "",
               std::function<void()> in_child = {}) {
  // argv[0] is the tool's name, not its path; the environment is empty, and cwd and the hook are
  // passed through to run.
  std::vector<std::string> argv = {"vostc-make"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run({VOSTC_MAKE, argv, {}, cwd, std::move(in_child)});
}

// The file with its manifest region blanked, to compare what lies around it.
std::string outside_region(std::string file) {
  // find_region gives the region's offset and capacity; all capacity bytes there are overwritten
  // with NULs, so two launchers whose only difference lies inside their regions compare equal. The
  // file is taken by value, so the caller's copy stays as it was.
  const region::Region r = region::find_region(file);
  file.replace(r.offset, r.capacity, r.capacity, '\0');
  return file;
}

TEST(Make, RefusesWithTheLineOrOptionAndLeavesTheOutputAlone) {
  TempDir tmp;
  const std::string m = tmp / "m.manifest", out = tmp / "out/l";
  // Read from the base launcher itself, so the over-size case follows whatever capacity it was
  // built with: with 83 fixed bytes plus the value, a value of capacity - 83 + 5 bytes needs
  // exactly capacity + 5, the 5 bytes more the expected message names.
  const std::uint32_t capacity =
      region::find_region(read_file(VOSTC_BASE)).capacity;
  // Header, empty store, op count, "target /t", and "set X " with the
  // template's fields: 83 bytes and the template's.
  const std::string too_big(capacity - 83 + 5, 'a');
  // Content faults end with status 1 and usage faults (an unknown option, a missing option
  // argument, two manifests) with status 2; a case with no manifest text leaves m as an earlier
  // case wrote it, and those cases do not name m.
  struct Case {
    std::string manifest;  // written to m when not empty
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {"# a\ntarget $HOME/t\n", {m},
       m + ":2: the target holds '$'; it is run as a plain path, in which no "
           "$NAME is expanded\n", 1},
      {"", {"--target", "C:\\x\\y.exe"},
       "--target: the target \"C:\\x\\y.exe\" is a Windows path; this "
       "launcher is not a Windows one and needs an absolute path such as "
       "/usr/bin/prog\n", 1},
      {"target /t\n  # note\n", {m},
       m + ":2: the line begins with a blank; rows and # comments begin at "
           "the first column\n", 1},
      {"", {"--target", "/t", "--argv0", " x"},
       "--argv0: the field \" x\" begins with a space, which no row can "
       "hold: fields are separated by one space\n", 1},
      {"", {"--target", "/t", "--clear-env", " A"},
       "--clear-env: the field \" A\" begins with a space, which no row can "
       "hold: fields are separated by one space\n", 1},
      {"", {"--target", "/t", "--prefix", "A", "", "x"},
       "--prefix: the separator is empty, which no row can hold (it would be "
       "two spaces in a row); write set NAME TEMPLATE$NAME\n", 1},
      {"target /t\nset  x\n", {m}, m + ":2: two spaces in a row; fields are separated by one space\n", 1},
      {"target /t\n", {m, "--unset", ""}, "--unset: the variable name is empty\n", 1},
      // Options are held to the rules of rows, so that --show prints rows.
      {"", {"--target", "/t", "--set", "A B", "v"},
       "--set: the variable name \"A B\" holds a space; a name holds no blank "
       "or control byte\n", 1},
      {"", {"--target", "/t", "--add-flag", ""}, "--add-flag: the flag is empty\n", 1},
      {"", {"--target", "/t", "--chdir", ""}, "--chdir: the directory is empty\n", 1},
      {"", {"--target", "/t", "--set", "C", "x "},
       "--set: the field ends in a blank, which would be stored but cannot be "
       "seen; remove it\n", 1},
      {"", {"--target", "/t", "--append-flag", "a\rb"},
       "--append-flag: a field holds a carriage return, which no manifest line "
       "can\n", 1},
      {"", {"--target", "sbin-tool/run"},
       "--target: the target \"sbin-tool/run\" is neither an absolute path nor "
       "begins with @STORE@\n", 1},
      {"", {"--target", "/t", "--set", "A=B", "x"},
       "--set: the variable name \"A=B\" holds '=', which would end it in the "
       "environment\n", 1},
      {"target /t\n\nadd-flag " + std::string(86, '_') + "\n", {m},
       m + ":3: a run of 86 '_' bytes would be taken for a slot; write @STORE@ "
           "for the install store\n", 1},
      {"target /t\nexport X=1\n", {m},
       m + ":2: unknown keyword \"export\"; a line is name, target, set, "
           "set-default, set-if-empty, unset, prefix, suffix, add-flag, append-flag, argv0, "
           "chdir, clear-env, a # comment or empty\n", 1},
      {"target /t\nclear-env HOME A=B\n", {m},
       m + ":2: the variable name \"A=B\" holds '=', which would end it in the "
           "environment\n", 1},
      {"", {"--target", "/t", "--clear-env", "HOME  TERM"},
       "--clear-env: two spaces in a row; the names are separated by one "
       "space\n", 1},
      {"set X a\n", {m, "--set", "Y", "b"},
       m + ": no target; give it a target row or --target\n", 1},
      {"", {"--set", "Y", "b"}, "no target; give --target\n", 1},
      {"name vostc\ntarget /t\n", {m},
       m + ":1: the manifest names the launcher \"vostc\" but -o names it \"l\"\n", 1},
      {"target /t\nset X " + too_big + "\n", {m},
       "the manifest needs 5 bytes more than the launcher's region of " +
           std::to_string(capacity) + " bytes holds; shorten it, or build a "
           "launcher with a larger region (-DVOSTC_REGION_CAPACITY=BYTES) and "
           "make it from that with --launcher\n", 1},
      {"", {tmp / "none", "--target", "/t"},
       tmp / "none" + ": cannot read: No such file or directory\n", 1},
      // Refused by its size before it is read, let alone parsed.
      {"", {tmp / "big.manifest"},
       tmp / "big.manifest" + ": cannot read: larger than 1 MiB, which no "
                              "manifest comes near\n", 1},
      {"target /t\n", {m, "--launcher", m},
       m + ": not a launcher (no manifest region)\n", 1},
      {"target /t\n", {m, "--launcher", tmp / "two"},
       tmp / "two" + ": more than one manifest region\n", 1},
      {"", {"--target", "/t", "--frob"},
       "--frob: unknown option (see vostc-make --help)\n", 2},
      {"", {"--target", "/t", "--set", "X"},
       "--set: needs NAME TEMPLATE (see vostc-make --help)\n", 2},
      {"target /t\n", {m, m}, "two manifests, " + m + " and " + m +
                                  "; give one (see vostc-make --help)\n", 2},
  };
  // "two" holds the base launcher twice over, so it has two manifest regions; big.manifest is made
  // 64 MiB long by truncate, without writing its bytes, so the tool can refuse it by size alone.
  write_file(tmp / "two", read_file(VOSTC_BASE) + read_file(VOSTC_BASE));
  write_file(tmp / "big.manifest", "");
  ASSERT_EQ(truncate((tmp / "big.manifest").c_str(), 64 << 20), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    if (!c.manifest.empty()) write_file(m, c.manifest);
    // The output is reset to "old" with mode 0600 before each case, so each refusal is checked to
    // leave it exactly as it was.
    write_file(out, "old", 0600);
    std::vector<std::string> args = {"-o", out};
    // The base launcher is given unless the case names a launcher of its own, so a case's
    // --launcher is the only one on the line.
    if (std::find(c.args.begin(), c.args.end(), "--launcher") == c.args.end())
      args.insert(args.end(), {"--launcher", VOSTC_BASE});
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = make(args);
    EXPECT_EQ(r.err, "vostc-make: " + c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file(out), "old");
    // Nothing but l in the output's directory: a refusal leaves no temporary file behind.
    EXPECT_EQ(entries(tmp / "out"), std::vector<std::string>{"l"});
  }
  // Without -o there is nowhere to write.
  RunResult r = make({"--target", "/t"});
  EXPECT_EQ(r.err, "vostc-make: no output; give -o OUTPUT (see vostc-make --help)\n");
  EXPECT_EQ(r.status, 2);
  // An output meant as the first operand is named as missing, not taken
  // for a second manifest.
  r = make({"out/x", "missing.manifest"});
  EXPECT_EQ(r.err, "vostc-make: no output; give -o OUTPUT (out/x and "
                   "missing.manifest were both taken for manifests) (see "
                   "vostc-make --help)\n");
  EXPECT_EQ(r.status, 2);
}

// A FIFO named as the manifest or the launcher is refused at once, not
// waited on for a writer that never comes (the alarm ends a run that
// waits, which then fails the test instead of hanging it).
TEST(Make, RefusesAFifoWithoutWaiting) {
  TempDir tmp;
  const std::string fifo = tmp / "fifo", out = tmp / "l";
  // The FIFO has no writer at all, so opening it for reading would block for good.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"-o", out, "--launcher", VOSTC_BASE, fifo},
      {"-o", out, "--launcher", fifo, "--target", "/t"},
  };
  for (const auto& args : cases) {
    // alarm(5) in the child ends a tool that waits, so a tool that blocks fails this test instead
    // of hanging it; no output may be created.
    RunResult r = make(args, "", [] { alarm(5); });
    EXPECT_EQ(r.err, "vostc-make: " + fifo + ": cannot read: not a regular file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The file's rows, then the options in their order; one target, the last
// given, stands first.
TEST(Make, AppliesOptionsAfterTheFileAndKeepsTheLastTarget) {
  TempDir tmp;
  write_file(tmp / "m", "name l\ntarget /first\nset X a\ntarget @STORE@/bin/t\n");
  const std::string out = tmp / "l";
  // --set comes before the manifest on the command line, yet its row lands after the file's rows:
  // options apply after the file in their own order wherever they stand among -o, --launcher and
  // the manifest.
  RunResult r = make({"-o", out, "--set", "X", "b", "--launcher", VOSTC_BASE,
                      tmp / "m", "--prefix", "P", ":", "@STORE@/lib",
                      "--add-flag", "-x y", "--argv0", "invoked"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const region::Region made = region::find_region(read_file(out));
  // An empty store and a slot of 86: @STORE@ is stored as a run of 86 '_', so "@STORE@/bin/t"
  // reads back as P followed by "/bin/t", and "/first" appears nowhere since only the last target
  // stands, first in the list.
  EXPECT_EQ(made.store, "");
  EXPECT_EQ(made.slot_length, 86u);
  const std::string P(86, '_');
  struct Want {
    Op op;
    std::vector<std::string> texts;
  } want[] = {
      {Op::Target, {P + "/bin/t"}}, {Op::Set, {"X", "a"}}, {Op::Set, {"X", "b"}},
      {Op::Prefix, {"P", ":", P + "/lib"}}, {Op::AddFlag, {"-x y"}},
      {Op::Argv0Invoked, {}},
  };
  // The name row stores no op and the two targets become one, so eight rows and options give six
  // ops.
  ASSERT_EQ(made.ops.size(), std::size(want));
  for (std::size_t i = 0; i < made.ops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made.ops[i].op, want[i].op);
    std::vector<std::string> texts;
    for (const region::Field& f : made.ops[i].fields) texts.push_back(f.text);
    EXPECT_EQ(texts, want[i].texts);
  }
}

// A launcher from options alone runs what they say.
TEST(Make, MakesARunnableLauncherFromOptionsAlone) {
  TempDir tmp;
  const std::string out = tmp / "R/bin/tool";
  std::filesystem::create_directories(tmp / "R/bin");
  // The launcher sits in R/bin and its target in R/3/bin: with no store written in, the launcher
  // falls back on R/3, as the where line shows.
  copy_executable(VOSTC_PROBE, tmp / "R/3/bin/probe");
  RunResult r = make({"--launcher", VOSTC_BASE, "-o", out, "--target",
                      "@STORE@/bin/probe", "--set", "GREETING", "hello $WHO",
                      "--append-flag", "last arg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string store = tmp.path() + "/R/3";
  // The launcher is run under the name "tool", not its path; where mode prints the resolved
  // target.
  EXPECT_EQ(run({out, {"tool", "----where"}, {}, "", {}}).out,
            store + "/bin/probe\n");
  // $WHO in the template is expanded from the inherited binding, giving "hello you", and GREETING
  // comes after WHO since only WHO was inherited.
  RunResult env = run({out, {"tool", "----env"}, {"WHO=you"}, "", {}});
  EXPECT_EQ(env.out, "WHO=you\nGREETING=hello you\n");
  RunResult ran = run({out, {"tool", "first"}, {}, "", {}});
  // The appended flag follows the caller's own arguments.
  EXPECT_NE(ran.out.find("argv:1:first\nargv:2:last arg\n"), std::string::npos)
      << ran.out;
}

// A PE32+ file laid out as a Windows launcher is: its region the whole of
// a read-only section .vostc of 1024 bytes, at byte 0x400.
std::string windows_launcher() {
  // 0x800 bytes of zeros with just the fields a PE reader needs: the "MZ" header points at the PE
  // header at 0x80, which gives one section, an optional header of 240 bytes and the PE32+ magic;
  // put writes v little-endian in n bytes.
  std::string b(0x800, '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b.replace(0, 2, "MZ");
  put(0x3C, 0x80, 4);
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  put(0x84, 0x8664, 2);  // x86-64
  put(0x86, 1, 2);       // one section
  put(0x94, 240, 2);     // the optional header's size
  put(0x98, 0x20B, 2);   // PE32+
  // The optional header's SizeOfHeaders, 60 bytes in, puts the headers' end at 0x400, where the
  // section's data begins.
  put(0x98 + 60, 0x400, 4);
  // The section table follows the 240-byte optional header; the section's virtual size, raw size
  // and raw data offset, at 8, 16 and 20, all say 0x400.
  const std::size_t section = 0x98 + 240;
  b.replace(section, 6, ".vostc");
  put(section + 8, 0x400, 4);
  put(section + 16, 0x400, 4);
  put(section + 20, 0x400, 4);
  put(section + 36, 0x40000040, 4);  // initialised, read only
  // An empty region spanning the whole section, so find_region sees it at 0x400 with capacity
  // 0x400.
  region::Region r;
  r.offset = 0x400;
  r.capacity = 0x400;
  region::write_region(b, r);
  return b;
}

// Absolute is absolute for the launcher's kind: a drive or a share for a
// Windows launcher, where /usr/x is relative to the current drive, and
// spaces and all, as under C:\Program Files.
TEST(Make, ATargetIsAbsoluteForTheLaunchersKind) {
  TempDir tmp;
  write_file(tmp / "w.exe", windows_launcher());
  // A POSIX target with a space in its name that exists, so that its case draws no "does not
  // exist" warning.
  write_file(tmp / "my prog", "");
  const std::string not_windows =
      "\" is not an absolute Windows path (C:\\dir\\prog.exe or "
      "\\\\server\\share\\prog.exe), which a Windows launcher needs, nor "
      "begins with @STORE@\n";
  struct Case {
    std::string launcher, target, err;
  } cases[] = {
      {tmp / "w.exe", "C:\\Program Files\\x\\y.exe", ""},
      {tmp / "w.exe", "\\\\srv\\share\\y.exe", ""},
      {tmp / "w.exe", "@STORE@\\bin\\y.exe", ""},
      {tmp / "w.exe", "/usr/x",
       "vostc-make: --target: the target \"/usr/x" + not_windows},
      {VOSTC_BASE, tmp / "my prog", ""},
      {VOSTC_BASE, "d:/x",
       "vostc-make: --target: the target \"d:/x\" is a Windows path; this "
       "launcher is not a Windows one and needs an absolute path such as "
       "/usr/bin/prog\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Removed first, so the existence check sees only this case's output.
    std::filesystem::remove(tmp / "out");
    const RunResult r =
        make({"--launcher", c.launcher, "-o", tmp / "out", "--target", c.target});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(tmp / "out"), c.err.empty());
    if (!c.err.empty()) continue;
    const RunResult shown =
        run({VOSTC_RELOCATE, {"vostc-relocate", "--show", tmp / "out"}, {}, "", {}});
    // The first line of --show is the target row, which must come back exactly as given.
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n') + 1),
              "target " + c.target + "\n");
  }
}

// A Windows launcher puts argument 0 first on its target's command line,
// quoted where it holds a blank: a word it could not pass is refused when
// the launcher is made, not only when it runs. A POSIX launcher passes any.
TEST(Make, AWindowsLauncherTakesOnlyAnArgumentZeroItCanPass) {
  TempDir tmp;
  write_file(tmp / "w.exe", windows_launcher());
  struct Case {
    std::string launcher, word, err;
  } cases[] = {
      {tmp / "w.exe", "my prog", ""},
      {tmp / "w.exe", "prog\\", ""},
      {tmp / "w.exe", "my prog\\",
       "--argv0: argument 0 \"my prog\\\" holds a blank and ends in '\\', "
       "which Windows programs would split two ways once it is quoted"},
      {tmp / "w.exe", "a\"b",
       "--argv0: argument 0 \"a\"b\" holds '\"', which a Windows command line "
       "cannot pass first"},
      {VOSTC_BASE, "my prog\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Each word is given as --argv0 with an @STORE@ target; a refused word gives status 1 and its
    // reason.
    const RunResult r = make({"--launcher", c.launcher, "-o", tmp / "out",
                              "--target", "@STORE@", "--argv0", c.word});
    EXPECT_EQ(r.err, c.err.empty() ? "" : "vostc-make: " + c.err + "\n");
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
  }
}

// Only the region changes, whatever launcher is copied: one made before,
// or relocated, gives the same file as the base launcher.
TEST(Make, ReplacesOnlyTheRegionOfAnyLauncher) {
  TempDir tmp;
  write_file(tmp / "one", "target /one\nset A 1\nadd-flag x\n");
  write_file(tmp / "two", "target @STORE@/two\nunset B\n");
  auto made = [&](const std::string& launcher, const std::string& manifest,
                  const std::string& out) {
    // Runs make with a launcher and a manifest, expects success and returns the output's bytes.
    RunResult r = make({"--launcher", launcher, "-o", out, manifest});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(out);
  };
  const std::string from_base = made(VOSTC_BASE, tmp / "two", tmp / "a");
  made(VOSTC_BASE, tmp / "one", tmp / "b");
  // b already holds the region from "one"; making "two" from it gives the very bytes that making
  // "two" from the base does.
  EXPECT_EQ(made(tmp / "b", tmp / "two", tmp / "c"), from_base);
  EXPECT_EQ(outside_region(from_base), outside_region(read_file(VOSTC_BASE)));

  // Relocation writes a store into a's region, so a differs, yet making "two" from it again gives
  // from_base: the store is part of what make replaces.
  RunResult relocated = run({VOSTC_RELOCATE, {"vostc-relocate", tmp / "a", "/opt/s"}, {}, "", {}});
  ASSERT_EQ(relocated.status, 0) << relocated.err;
  ASSERT_NE(read_file(tmp / "a"), from_base);
  EXPECT_EQ(made(tmp / "a", tmp / "two", tmp / "d"), from_base);
}

// The output is replaced in one step, executable for all, whatever the
// umask or the file it replaces; a failed write leaves no file behind.
TEST(Make, WritesTheOutputAtomicallyWithMode0755) {
  TempDir tmp;
  write_file(tmp / "d/l", "old", 0600);
  // umask(077) in the child would strip group and other bits from a file created with the default
  // mode; the output must still be 0755, and the old 0600 file must be replaced.
  RunResult r = make({"--launcher", VOSTC_BASE, "-o", tmp / "d/l", "--target", "/t"},
                     "", [] { umask(077); });
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(mode_of(tmp / "d/l"), 0755u);
  EXPECT_EQ(region::find_region(read_file(tmp / "d/l")).ops.size(), 1u);
  // Only l in d: the temporary file used to write it is gone.
  EXPECT_EQ(entries(tmp / "d"), std::vector<std::string>{"l"});

  // A relative output is beside the working directory.
  r = make({"--launcher", VOSTC_BASE, "-o", "rel", "--target", "/t"}, tmp / "d");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(tmp / "d"), (std::vector<std::string>{"l", "rel"}));

  ASSERT_EQ(mkdir((tmp / "d/dir").c_str(), 0755), 0);
  // A directory as the output fails at the rename; d keeps its entries and the directory stays
  // empty, so no temporary file is left in either.
  r = make({"--launcher", VOSTC_BASE, "-o", tmp / "d/dir", "--target", "/t"});
  EXPECT_EQ(r.err, "vostc-make: " + tmp / "d/dir" + ": cannot write: rename: Is a directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(tmp / "d"), (std::vector<std::string>{"dir", "l", "rel"}));
  EXPECT_TRUE(entries(tmp / "d/dir").empty());
}

// Without --launcher, the base launcher of the host's target, or of the
// one --for names, installed with vostc-make: found from vostc-make's own
// file, its links followed, in libexec/vostc/TARGET/ beside its bin/, or
// else in libexec/vostc/TARGET/ beside it, as in a build tree.
TEST(Make, FindsItsBaseLauncherFromItsOwnFile) {
  // Each case builds its own tree with a copy of vostc-make in usr/bin; installed is libexec
  // beside bin/, built is libexec inside bin/ itself, as a build tree lays it out, and other is a
  // second target's launcher with a Windows name.
  const std::string base = read_file(VOSTC_BASE);
  const std::string host = VOSTC_HOST_TARGET;
  const std::string installed = "usr/libexec/vostc/" + host + "/vostc-base";
  const std::string built = "usr/bin/libexec/vostc/" + host + "/vostc-base";
  const std::string other = "usr/libexec/vostc/other-x/vostc-base.exe";
  struct Case {
    const char* what;
    std::vector<std::string> launchers;  // relative to the tree
    std::vector<std::string> options;
    std::string copied;  // the one whose bytes OUTPUT has; empty: none
  } cases[] = {
      {"installed", {installed}, {}, installed},
      {"a build tree", {built}, {}, built},
      {"both", {built, installed}, {}, installed},
      {"another target", {installed, other}, {"--for", "other-x"}, other},
      {"the host's, named", {installed, other}, {"--for", host}, installed},
      {"neither", {other}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    copy_executable(VOSTC_MAKE, tmp / "usr/bin/vostc-make");
    // Each launcher ends in its own name, which tells the copies apart.
    for (const std::string& l : c.launchers) {
      std::filesystem::create_directories(std::filesystem::path(tmp / l).parent_path());
      // Each copy is the base launcher with its own relative path appended after it, so the bytes
      // outside the region tell which copy was used.
      write_file(tmp / l, base + l, 0755);
    }
    // Run through a link from elsewhere, which must not count as its place.
    std::filesystem::create_directories(tmp / "link");
    // Run through a link in another directory: the tool must follow the link to usr/bin to find
    // libexec beside it.
    std::filesystem::create_symlink(tmp / "usr/bin/vostc-make", tmp / "link/vostc-make");
    std::vector<std::string> argv = {"vostc-make", "-o", tmp / "l", "--target", "/t"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    RunResult r = run({tmp / "link/vostc-make", argv, {}, "", {}});
    if (c.copied.empty()) {
      // With no base launcher for the host, the message names both places searched and the targets
      // that are installed.
      EXPECT_EQ(r.err, "vostc-make: no base launcher for " + host + " in " +
                           tmp / "usr/libexec/vostc/" + host + " nor " +
                           tmp / "usr/bin/libexec/vostc/" + host +
                           " (installed: other-x); give --for TARGET or "
                           "--launcher FILE\n");
      EXPECT_EQ(r.status, 1);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // The installed copy wins over the build tree's when both exist, and --for picks another
    // target's, .exe name and all.
    EXPECT_EQ(outside_region(read_file(tmp / "l")), outside_region(base + c.copied));

  }
}

// --list-targets: every target with a base launcher, by name, the
// installed one before the build tree's; --for takes only a target's name.
TEST(Make, ListsTheTargetsItHasLaunchersFor) {
  TempDir tmp;
  copy_executable(VOSTC_MAKE, tmp / "usr/bin/vostc-make");
  const std::string host = VOSTC_HOST_TARGET;
  // std::map keeps the targets in name order, which is the order --list-targets must print.
  std::map<std::string, std::string> expected;  // target => its line
  for (const std::string& l : std::vector<std::string>{
           "usr/libexec/vostc/" + host + "/vostc-base", "usr/libexec/vostc/other-x/vostc-base.exe",
        "usr/bin/libexec/vostc/" + host + "/vostc-base",
        "usr/bin/libexec/vostc/built-only/vostc-base"}) {
    std::filesystem::create_directories(std::filesystem::path(tmp / l).parent_path());
    write_file(tmp / l, "x", 0755);
    // The target's name is the directory that holds the launcher.
    const std::string target = std::filesystem::path(l).parent_path().filename();
    // emplace keeps the first line for a target, so for the host, present in both trees, the
    // installed path is expected and the build tree's is not listed.
    expected.emplace(target, target + " " + tmp / l +
                                 (target == host ? " (default)\n" : "\n"));
  }
  // A target directory with no base launcher is not listed.
  std::filesystem::create_directories(tmp / "usr/libexec/vostc/empty");
  std::string lines;
  for (const auto& [target, line] : expected) lines += line;
  RunResult r = run({tmp / "usr/bin/vostc-make", {"vostc-make", "--list-targets"}, {}, "", {}});
  EXPECT_EQ(r.out, lines);
  EXPECT_EQ(r.status, 0) << r.err;

  // A --for name that is "..", holds a '/', or is empty is a usage error.
  for (const char* name : {"..", "a/b", ""}) {
    r = run({tmp / "usr/bin/vostc-make",
             {"vostc-make", "--for", name, "-o", tmp / "l", "--target", "/t"}, {}, "", {}});
    EXPECT_EQ(r.status, 2) << name;
  }
  // --list-targets stands alone: with -o it is refused.
  r = make({"--list-targets", "-o", tmp / "l"});
  EXPECT_EQ(r.err, "vostc-make: --list-targets takes no other option nor operand "
                   "(see vostc-make --help)\n");
  // --for and --launcher together are refused before anything is written.
  r = make({"--for", host, "--launcher", VOSTC_BASE, "-o", tmp / "l", "--target", "/t"});
  EXPECT_EQ(r.err, "vostc-make: --for and --launcher: give one (see vostc-make --help)\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "l"));
}

// A Windows launcher: -d names it NAME.exe, --show writes its fallback as
// Windows paths go, and a manifest written for Linux is warned of, and
// refused with --strict.
TEST(Make, MakesWindowsLaunchersAsWindowsNamesThem) {
  const std::string windows = std::string(VOSTC_TARGETS_DIR) + "/windows-x86_64/vostc-base.exe";
  // Skipped when the build holds no Windows base launcher.
  if (!std::filesystem::exists(windows)) GTEST_SKIP() << "no Windows base launcher built";
  TempDir tmp;
  std::filesystem::create_directories(tmp / "bin");
  write_file(tmp / "a.manifest", "target @STORE@\\a.exe\n");
  write_file(tmp / "b.manifest", "name bee\ntarget @STORE@\\b.exe\n");
  write_file(tmp / "posix.manifest", "target @STORE@/bin/p\n");
  // -d names each launcher from its name row, or else from its file name without ".manifest",
  // adding ".exe" for a Windows launcher.
  RunResult r = make({"--launcher", windows, "-d", tmp / "bin", tmp / "a.manifest",
                      tmp / "b.manifest"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(tmp / "bin"), (std::vector<std::string>{"a.exe", "bee.exe"}));
  r = relocate({"--show", tmp / "bin/a.exe"});
  // --show prints the target with its backslashes and, with no store written, the Windows fallback
  // on ..\3.
  EXPECT_EQ(r.out, "target @STORE@\\a.exe\n"
                   "# store: none; falls back on ..\\3 beside the launcher\n");
  // A POSIX-style @STORE@/ in a Windows launcher is only a warning: the launcher is made and the
  // status is 0.
  r = make({"--launcher", windows, "-o", tmp / "p.exe", tmp / "posix.manifest"});
  EXPECT_EQ(r.err, "vostc-make: " + tmp / "posix.manifest" + ":1: warning: @STORE@/ goes on "
                   "as the other system's paths do, but this is a Windows launcher; "
                   "write @STORE@\\\n");
  EXPECT_EQ(r.status, 0);
  // With --strict the same row is refused, status 1, and nothing is written.
  r = make({"--strict", "--launcher", windows, "-o", tmp / "q.exe", tmp / "posix.manifest"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(tmp / "q.exe"));
}

// --help wins over mistakes; output that cannot be written fails the run.
TEST(Make, HelpAndOutputThatCannotBeWritten) {
  // --help wins even after an unknown option, with status 0.
  RunResult help = make({"--frob", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
            "Usage: vostc-make [--for TARGET | --launcher FILE] -o OUTPUT [MANIFEST] "
            "[OPTIONS]");
  // An option's argument is not an option.
  TempDir tmp;
  // --help here is the value of --add-flag, so the launcher is made and no usage is printed.
  RunResult flag = make({"--launcher", VOSTC_BASE, "-o", tmp / "l", "--target",
                         "/t", "--add-flag", "--help"});
  EXPECT_EQ(flag.status, 0) << flag.err;
  EXPECT_EQ(flag.out, "");

  // Standard output on /dev/full: the help text cannot be written, which ends the run with status
  // 1.
  RunResult full = make({"--help"}, "", [] { dup2(open("/dev/full", O_WRONLY), 1); });
  EXPECT_EQ(full.err, "vostc-make: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(full.status, 1);
  // A usage error whose message cannot be written to standard error also ends with status 1, not
  // the 2 a written usage error gives.
  RunResult no_err = make({"-o", tmp / "x"}, "", [] { dup2(open("/dev/full", O_WRONLY), 2); });
  EXPECT_EQ(no_err.status, 1);
  // Warnings that cannot be written fail the run, though the launchers
  // are made.
  std::filesystem::create_directories(tmp / "bin");
  // ${B} draws a warning; with standard error on /dev/full the warning is lost, so the run fails
  // with status 1, yet the launcher, with its target and set rows, is written in both -o and -d
  // modes.
  write_file(tmp / "w.manifest", "target /t\nset A ${B}\n");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-o", tmp / "w", tmp / "w.manifest"},
        {"-d", tmp / "bin", tmp / "w.manifest"}}) {
    SCOPED_TRACE(args[0]);
    const std::string out = args[0] == "-o" ? tmp / "w" : tmp / "bin/w";
    args.insert(args.begin(), {"--launcher", VOSTC_BASE});
    RunResult warned = make(args, "", [] { dup2(open("/dev/full", O_WRONLY), 2); });
    EXPECT_EQ(warned.status, 1);
    EXPECT_EQ(region::find_region(read_file(out)).ops.size(), 2u);
  }
}

// A batch makes the very bytes single makes do, each launcher named by
// its name row or its file name, mode 0755, and nothing else in DIR.
TEST(MakeBatch, MakesWhatSingleMakesMake) {
  TempDir tmp;
  // Three manifests, one named by its name row and two by their file names, one of which has no
  // extension.
  const std::map<std::string, std::string> manifests = {
      {"git.manifest", "target /usr/bin/git\nprefix PATH : @STORE@/git/bin\n"},
      {"py.manifest", "name python3\ntarget @STORE@/py/python3\nset A b\n"},
      {"plain", "target /bin/true\nargv0 invoked\n"},
  };
  const std::map<std::string, std::string> named = {
      {"git.manifest", "git"}, {"py.manifest", "python3"}, {"plain", "plain"}};
  std::vector<std::string> args = {"--launcher", VOSTC_BASE, "-d", tmp / "bin"};
  std::filesystem::create_directories(tmp / "bin");
  std::filesystem::create_directories(tmp / "one");
  for (const auto& [file, text] : manifests) {
    write_file(tmp / file, text);
    args.push_back(tmp / file);
  }
  // The batch runs under umask 077 and must still write each launcher with mode 0755.
  RunResult r = make(args, "", [] { umask(077); });
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  std::set<std::string> names;
  for (const auto& [file, name] : named) {
    SCOPED_TRACE(file);
    names.insert(name);
    // Each launcher is made again on its own into one/, and the two copies must match byte for
    // byte.
    RunResult single = make({"--launcher", VOSTC_BASE, "-o", tmp / ("one/" + name),
                             tmp / file});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(read_file(tmp / ("bin/" + name)), read_file(tmp / ("one/" + name)));
    EXPECT_EQ(mode_of(tmp / ("bin/" + name)), 0755u);
  }
  // The expected list comes from a set, in name order: DIR holds the three launchers and nothing
  // else.
  EXPECT_EQ(entries(tmp / "bin"),
            std::vector<std::string>(names.begin(), names.end()));
}

// Every manifest is checked before any launcher is written: one refused,
// for any reason, leaves DIR as it was, and each refusal has its line.
TEST(MakeBatch, OneRefusedWritesNone) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "bin");
  write_file(tmp / "bin/old", "old");
  // Six of these seven manifests are refused, each for a different reason: a relative target, a
  // name that good.manifest already takes, a file name with a space, a value the size of the whole
  // region, a missing file and no target; good.manifest alone passes.
  write_file(tmp / "good.manifest", "target /t\n");
  write_file(tmp / "bad.manifest", "target t\n");
  write_file(tmp / "twin.manifest", "name good\ntarget /u\n");
  write_file(tmp / "a b.manifest", "target /t\n");
  write_file(tmp / "aimless.manifest", "set A b\n");
  const std::string big(region::find_region(read_file(VOSTC_BASE)).capacity, 'a');
  // The value alone fills the region, so its refusal line is matched only up to "needs", leaving
  // the byte count out.
  write_file(tmp / "big.manifest", "target /t\nset X " + big + "\n");
  RunResult r = make({"--launcher", VOSTC_BASE, "-d", tmp / "bin",
                      tmp / "good.manifest", tmp / "bad.manifest",
                      tmp / "twin.manifest", tmp / "a b.manifest",
                      tmp / "big.manifest", tmp / "none.manifest",
                      tmp / "aimless.manifest"});
  // Refusals in a batch end with status 1; every refusal is reported in one run, with the count
  // after them.
  EXPECT_EQ(r.status, 1);
  const std::string m = "vostc-make: " + tmp.path() + "/";
  const std::string err = r.err;
  for (const std::string& line : {
           m + "bad.manifest:1: the target \"t\" is neither an absolute path "
               "nor begins with @STORE@\n",
           m + "twin.manifest: names the launcher \"good\", as " + tmp / "good.manifest" +
               " does\n",
           m + "a b.manifest: the file name gives the launcher no name (the name "
               "\"a b\" holds a space; use letters, digits and . _ + -); give it "
               "a name row\n",
           m + "big.manifest: the manifest needs ",
           m + "none.manifest: cannot read: No such file or directory\n",
           m + "aimless.manifest: no target; give it a target row\n",
           std::string("vostc-make: 6 of 7 manifests refused; nothing written\n")})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\nin\n" << err;
  // bin holds only old: the good launcher was not written either.
  EXPECT_EQ(entries(tmp / "bin"), std::vector<std::string>{"old"});

  // A batch takes no -o, no row option and no fewer than one manifest.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } usage[] = {
      {{"-d", "bin", "-o", "x", "m"}, "-o and -d: give one"},
      {{"-d", "bin", "--set", "A", "b", "m"},
       "--set: a batch (-d) takes its rows from its manifests only"},
      {{"-d", "bin"}, "-d: no MANIFEST; give one or more"},
  };
  // Each usage fault of a batch ends with status 2 and a pointer to --help.
  for (const Case& c : usage) {
    SCOPED_TRACE(c.err);
    RunResult bad = make(c.args);
    EXPECT_EQ(bad.err, "vostc-make: " + c.err + " (see vostc-make --help)\n");
    EXPECT_EQ(bad.status, 2);
  }
}

// Every name of a batch is checked against DIR before anything is written:
// a name too long for it, a directory, or a file there that is no launcher
// (unless --force) refuses the batch, and nothing at all is written.
TEST(MakeBatch, NamesAreCheckedAgainstTheDirectoryFirst) {
  TempDir tmp;
  const std::string bin = tmp / "bin";
  std::filesystem::create_directories(bin + "/sub");
  // old is a launcher, probe is a program that is not, link is a symbolic link to probe and sub a
  // directory.
  copy_executable(VOSTC_BASE, bin + "/old");
  copy_executable(VOSTC_PROBE, bin + "/probe");
  ASSERT_EQ(symlink("probe", (bin + "/link").c_str()), 0);
  const std::string probe = read_file(bin + "/probe");
  const std::string old = read_file(bin + "/old");
  const std::string long_name(300, 'a');
  for (std::string name : {"first", "old", "sub", "probe", "link"})
    write_file(tmp / (name + ".manifest"), "target /bin/sh\n");
  write_file(tmp / "long.manifest", "name " + long_name + "\ntarget /bin/sh\n");
  const auto batch = [&](std::vector<std::string> names, bool force) {
    std::vector<std::string> args = {"--launcher", VOSTC_BASE, "-d", bin};
    if (force) args.push_back("--force");
    for (const std::string& name : names) args.push_back(tmp / (name + ".manifest"));
    return make(args);
  };
  const std::string m = "vostc-make: " + tmp.path() + "/";
  const std::vector<std::string> before = {"link", "old", "probe", "sub"};

  // Without --force first and old pass, old because it is a launcher; the other four are each
  // refused with a reason, all in one run, and nothing is written.
  RunResult r = batch({"first", "old", "long", "sub", "probe", "link"}, false);
  EXPECT_EQ(r.err,
            m + "long.manifest: names the launcher \"" + long_name + "\", 300 "
                "bytes long, where " + bin + " takes names of at most 255 bytes\n" +
            m + "sub.manifest: names the launcher \"sub\", and " + bin +
                "/sub is a directory\n" +
            m + "probe.manifest: names the launcher \"probe\", and " + bin +
                "/probe is not a launcher; give --force to replace it\n" +
            m + "link.manifest: names the launcher \"link\", and " + bin +
                "/link is a symbolic link; give --force to replace it\n"
                "vostc-make: 4 of 6 manifests refused; nothing written\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(entries(bin), before);
  // old passed its check but was not rewritten either.
  EXPECT_TRUE(read_file(bin + "/old") == old);

  // --force lets probe be replaced but not a directory, so sub still refuses the whole batch and
  // probe keeps its bytes.
  r = batch({"first", "sub", "probe"}, true);
  EXPECT_EQ(r.err, m + "sub.manifest: names the launcher \"sub\", and " + bin +
                       "/sub is a directory\n"
                       "vostc-make: 1 of 3 manifests refused; nothing written\n");
  EXPECT_EQ(entries(bin), before);
  EXPECT_TRUE(read_file(bin + "/probe") == probe);

  // With --force each name is written as a fresh launcher holding its one target op, and link
  // becomes a regular file instead of being followed.
  r = batch({"first", "old", "probe", "link"}, true);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  for (std::string name : {"first", "old", "probe", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(std::filesystem::is_symlink(bin + "/" + name));
    EXPECT_EQ(region::find_region(read_file(bin + "/" + name)).ops.size(), 1u);
  }

  // No launcher takes the name of the tools' own files.
  r = make({"--launcher", VOSTC_BASE, "-o", bin + "/.vostc-lock", "--target", "/bin/sh"});
  EXPECT_EQ(r.err, "vostc-make: " + bin + "/.vostc-lock: cannot write: \".vostc-lock\" "
                   "is a name the tools give their own files there; name the "
                   "launcher otherwise\n");
  EXPECT_EQ(r.status, 1);

  // Only a batch picks names of its own; -o replaces what it is told to.
  r = make({"--launcher", VOSTC_BASE, "--force", "-o", bin + "/x", "--target", "/t"});
  EXPECT_EQ(r.err, "vostc-make: --force: only a batch (-d) refuses to replace "
                   "a file that is not a launcher (see vostc-make --help)\n");
  EXPECT_EQ(r.status, 2);
}

// Rows stored as written that almost surely mean something else: a
// warning with the line, the launcher still made; with --strict, the
// refusal in the same words, the output left as it was.
TEST(MakeWarnings, WarnOrRefuseWithStrict) {
  TempDir tmp;
  const std::string m = tmp / "m.manifest", out = tmp / "l";
  // Each case's rows follow "target /bin/sh\n"; the warning is of the last line, and an empty
  // warning means the rows must pass in silence, with --strict too.
  struct Case {
    std::string rows;     // after "target /bin/sh\n", or the whole file
    std::string warning;  // of the last line; empty: none
  } cases[] = {
      {"set A ${HOME}/x", "\"${HOME}\" is not expanded, the launcher reads only "
                          "$NAME; write $HOME"},
      {"set A a-$-b", "'$' before '-' begins no $NAME and stays a '$'; a $NAME "
                      "begins with a letter or '_'"},
      {"chdir /x$", "'$' at the end begins no $NAME and stays a '$'; a $NAME "
                    "begins with a letter or '_'"},
      {"prefix A : ${X", "'$' before '{' begins no $NAME and stays a '$'; a "
                         "$NAME begins with a letter or '_'"},
      {"set A x$5", "\"$5\" reads the variable \"5\", a name no shell can set, "
                    "so it comes out empty; a $NAME begins with a letter or '_'"},
      {"set PYTHONPATH @STORE@/site:$PYTHONPATH",
       "where PYTHONPATH is unbound or empty, $PYTHONPATH leaves the last ':' "
       "element empty, which a search path takes for the working directory; use "
       "prefix PYTHONPATH : ... instead"},
      {"set P $P:/x", "where P is unbound or empty, $P leaves the first ':' element "
                      "empty, which a search path takes for the working directory; "
                      "use suffix P : ... instead"},
      {"unset P\nset P /a:$P:/b",
       "where P is unbound or empty, $P leaves the middle ':' element empty, which "
       "a search path takes for the working directory; use prefix and suffix P : "
       "... instead"},
      {"set PATH $PATH",
       "where PATH is unbound or empty, $PATH leaves PATH empty, which a search "
       "path takes for the working directory; drop the row to keep PATH as it "
       "is, or use prefix PATH : ... to add to it"},
      {"unset P\nset P $P", "where P is unbound or empty, $P leaves P empty, "
                            "which a search path takes for the working "
                            "directory; drop the row to keep P as it is, or use "
                            "prefix P : ... to add to it"},
      {"argv0 Invoked", "argv0 \"Invoked\" is the fixed word \"Invoked\", not the "
                        "mode invoked; write argv0 invoked"},
      {"argv0 TARGET", "argv0 \"TARGET\" is the fixed word \"TARGET\", not the "
                       "mode target; write argv0 target"},
      {"target " + tmp / "none/prog",
       "the target " + tmp / "none/prog" + " does not exist on this machine"},
      {"set A $HOME/x:$$PATH_X", "'$' before '$' begins no $NAME and stays a "
                                 "'$'; a $NAME begins with a letter or '_'"},
      // What is meant as written.
      {"set P /b\nset P /a:$P", ""},
      {"set 1X v\nset A $1X", ""},
      {"set A $HOME/x:y", ""},
      {"set P /a:$Q", ""},
      {"set P /b\nset P $P", ""},
      {"set P $Q", ""},
      {"set P $P/x", ""},
      {"add-flag ${X}$", ""},
      {"argv0 invoked\nargv0 tool", ""},
      {"target @STORE@/none", ""},
      {"target /none\ntarget /bin/sh", ""},
      {"set PATH /opt/x/bin:",
       "the search path PATH gets an empty element from a ':' at its end, which "
       "it takes for the working directory; remove the extra ':'"},
      {"prefix PATH : /opt/x/bin:",
       "the search path PATH gets an empty element from a ':' at its end, which "
       "it takes for the working directory; remove the extra ':'"},
      {"suffix X : :/a",
       "the search path X gets an empty element from a ':' at its start, which "
       "it takes for the working directory; remove the extra ':'"},
      {"set-default XDG_DATA_DIRS /a::/b",
       "the search path XDG_DATA_DIRS gets an empty element from \"::\", which "
       "it takes for the working directory; remove the extra ':'"},
      {"prefix PATH :: /x",
       "the separator \"::\" is 2 bytes, all put between the values; a list's "
       "separator is one byte: prefix PATH : ..."},
      {"set A @store@/x", "\"@store@\" is not the install store, which is "
                          "spelled in capitals; write @STORE@"},
      {"set A @STORE/x", "\"@STORE\" is not the install store; write @STORE@"},
      {"add-flag STORE@/x", "\"STORE@\" is not the install store; write @STORE@"},
      {"chdir /opt@STORE@/x",
       "@STORE@ after 't' does not begin a path, so the store's path is put "
       "inside another; write @STORE@ at the start of the path, after ':', '=' "
       "or a space"},
      {"set A \"hello world\"",
       "the value is in quotes, which are kept: a row takes the rest of the "
       "line as it stands; write it without them: hello world"},
      {"add-flag '-v'",
       "the value is in quotes, which are kept: a row takes the rest of the "
       "line as it stands; write it without them: -v"},
      {"clear-env HOME,TERM", "clear-env keeps a variable named \"HOME,TERM\", "
                              "',' and all; separate names by one space"},
      {"clear-env HOME L?_ALL",
       "clear-env keeps a variable named \"L?_ALL\": only a final '*' makes a "
       "pattern, and '?' stands for itself"},
      {"set ADDR ::1", ""},
      {"set TZ :/etc/localtime", ""},
      {"prefix FLAGS , -x,", ""},
      {"add-flag --root=@STORE@ x:@STORE@/y", ""},
      {"set A \"a\" and \"b\"x", ""},
      {"clear-env HOME LC_*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string text = "target /bin/sh\n" + c.rows + "\n";
    write_file(m, text);
    // The last line's number is the count of newlines: "unset P\nset P /a:$P:/b" makes three, so
    // the warning is reported at ":3: ".
    const std::string at =
        m + ":" + std::to_string(std::count(text.begin(), text.end(), '\n')) + ": ";
    write_file(out, "old", 0600);
    // First without --strict: the warning, if any, is printed, the status is 0, and the launcher
    // is written over "old".
    RunResult r = make({"--launcher", VOSTC_BASE, "-o", out, m});
    EXPECT_EQ(r.err, c.warning.empty() ? "" : "vostc-make: " + at + "warning: " +
                                                  c.warning + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(read_file(out), "old");

    write_file(out, "old", 0600);
    // Then with --strict: the same words without "warning: ", status 1 and "old" left in place,
    // or, where there is no warning, a normal run.
    r = make({"--launcher", VOSTC_BASE, "-o", out, "--strict", m});
    EXPECT_EQ(r.err, c.warning.empty() ? "" : "vostc-make: " + at + c.warning + "\n");
    EXPECT_EQ(r.status, c.warning.empty() ? 0 : 1);
    EXPECT_EQ(read_file(out) == "old", !c.warning.empty());
  }
  // An option is named in place of a line; a batch warns as -o does.
  RunResult r = make({"--launcher", VOSTC_BASE, "-o", out, "--target", "/bin/sh",
                      "--set", "A", "${B}"});
  EXPECT_EQ(r.err, "vostc-make: --set: warning: \"${B}\" is not expanded, the "
                   "launcher reads only $NAME; write $B\n");
  std::filesystem::create_directories(tmp / "bin");
  write_file(m, "target /bin/sh\nargv0 Target\n");
  // A batch under --strict refuses as -o does, adds the count line, and writes nothing into bin.
  r = make({"--launcher", VOSTC_BASE, "-d", tmp / "bin", "--strict", m});
  EXPECT_EQ(r.err, "vostc-make: " + m + ":2: argv0 \"Target\" is the fixed word "
                   "\"Target\", not the mode target; write argv0 target\n"
                   "vostc-make: 1 of 1 manifests refused; nothing written\n");
  EXPECT_TRUE(entries(tmp / "bin").empty());
}

}  // namespace
}  // namespace vostc::testing

namespace vostc::testing {
namespace {

// Both tools read a command line one way: a long option's value after '='
// or as the next argument, -h and --help, --version.
TEST(ToolCommandLines, BothToolsFollowOneConvention) {
  TempDir tmp;
  for (const char* tool : {VOSTC_MAKE, VOSTC_RELOCATE}) {
    SCOPED_TRACE(tool);
    const std::string name = std::filesystem::path(tool).filename();
    const RunResult version = run({tool, {name, "--version"}, {}, "", {}});
    // The version line has one form for both tools, ending in the manifest region's version.
    EXPECT_EQ(version.out, name + " (vostc) " VOSTC_VERSION ", manifest region version 1\n");
    EXPECT_EQ(version.status, 0);
    const RunResult help = run({tool, {name, "-h"}, {}, "", {}});
    // -h prints the usage, beginning with the tool's own name.
    EXPECT_TRUE(help.out.starts_with("Usage: " + name)) << help.out;
    EXPECT_EQ(help.status, 0);
  }
  // --set=A takes its name after '=' and its template "b c" as the next argument; --prefix=P takes
  // its separator and value likewise, so three ops are stored: target, set and prefix.
  const RunResult made =
      run({VOSTC_MAKE,
           {"vostc-make", "--launcher=" VOSTC_BASE, "-o", tmp / "l",
            "--target=@STORE@/bin/t", "--set=A", "b c", "--prefix=P", ":", "/x"},
           {}, "", {}});
  ASSERT_EQ(made.status, 0) << made.err;
  const region::Region r = region::find_region(read_file(tmp / "l"));
  ASSERT_EQ(r.ops.size(), 3u);
  // fields[1] of the set row is its template, fields[2] of the prefix row its value.
  EXPECT_EQ(r.ops[1].fields[1].text, "b c");
  EXPECT_EQ(r.ops[2].fields[2].text, "/x");
  const RunResult relocated = run({VOSTC_RELOCATE,
                                   {"vostc-relocate", "--dry-run", tmp / "l", "/opt/s"},
                                   {}, "", {}});
  EXPECT_EQ(relocated.status, 0) << relocated.err;
  // --dry-run is a flag: given a value after '=', it is a usage error, status 2.
  const RunResult bad = run({VOSTC_RELOCATE,
                             {"vostc-relocate", "--dry-run=yes", tmp / "l", "/opt/s"},
                             {}, "", {}});
  EXPECT_EQ(bad.err, "vostc-relocate: --dry-run takes no value (see vostc-relocate --help)\n");
  EXPECT_EQ(bad.status, 2);
}

}  // namespace
}  // namespace vostc::testing
