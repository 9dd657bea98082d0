// vostc-relocate on built launchers in temporary install trees: the life
// cycle of an installed launcher, launchers padded in place by another
// installer, several launchers and directories in one call, --show, and
// every refusal leaving the launcher untouched.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "region/format.h"
#include "support/placeholder.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

const std::string kTargetSuffix = "/i/vost-ecbbc26e/bin/vostc.exe";
const std::string kSystemPath = ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
const std::string kMagic(region::kRegionMagic, sizeof region::kRegionMagic);

// Runs `launcher` with itself prepended as argv[0], so the launcher sees its own path there, and
// `env` as its whole environment, which is empty unless given.
RunResult launch(const std::string& launcher, std::vector<std::string> args,
                 std::vector<std::string> env = {}) {
  args.insert(args.begin(), launcher);
  return run({launcher, args, std::move(env), "", {}});
}

// vostc-make's launcher at `out` from the manifest text `manifest`.
RunResult make(const std::string& manifest, const std::string& out) {
  // The manifest is written beside the output with ".manifest" appended, and vostc-make takes that
  // file as its last operand. Each call overwrites the manifest left by any earlier call for the
  // same `out`.
  write_file(out + ".manifest", manifest);
  return run({VOSTC_MAKE,
              {"vostc-make", "--launcher", VOSTC_BASE, "-o", out,
               out + ".manifest"},
              {}, "", {}});
}

// Matches whole lines only: "PATH=/a" is not found in a list that holds "PATH=/a:/b".
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Where the manifest region begins: the launcher's code holds a run of
// 86 '_' of its own, before it, which is no slot.
std::size_t region_at(const std::string& file) { return file.find(kMagic); }

// Reads the 4-byte word `at` bytes past the start of the first region. memcpy avoids an unaligned
// read. The callers treat the word at offset 20 as the region's capacity in bytes.
std::uint32_t header_word(const std::string& file, std::size_t at) {
  const std::size_t region = file.find(kMagic);
  std::uint32_t word = 0;
  std::memcpy(&word, file.data() + region + at, 4);  // little-endian host
  return word;
}

// The default launcher run in its three modes with its store at `store`.
void expect_launches_under(const std::string& launcher,
                           const std::string& store) {
  // With the store "/opt/pkg", for example, this is "/opt/pkg/i/vost-ecbbc26e/bin/vostc.exe".
  const std::string target = store + kTargetSuffix;
  // Expected to print the target path and one newline.
  RunResult where = launch(launcher, {"----where"});
  EXPECT_EQ(where.out, target + "\n");
  EXPECT_EQ(where.status, 0);

  // HOME=/h is the whole environment, so no PATH comes in, and PATH must come out as the package's
  // bin directory joined to kSystemPath.
  RunResult env = launch(launcher, {"----env"}, {"HOME=/h"});
  std::vector<std::string> lines = testing::lines(env.out);
  const std::string pkg = store + "/i/vost-ecbbc26e";
  EXPECT_TRUE(has(lines, "PATH=" + pkg + "/bin:" + kSystemPath)) << env.out;
  // The trailing ':' is part of the expected value, as it is for MAN_PATH and OCAMLPATH.
  EXPECT_TRUE(has(lines, "CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                             "/lib/stublibs:"))
      << env.out;
  EXPECT_TRUE(has(lines, "MAN_PATH=" + pkg + "/man:")) << env.out;
  EXPECT_EQ(env.status, 0);

  // "a b" checks that an argument holding a space reaches the target as one argv element.
  RunResult exec = launch(launcher, {"a b", "c"}, {"HOME=/h"});
  lines = testing::lines(exec.out);
  // ASSERT rather than EXPECT, so lines[0..2] below are only read when they exist.
  ASSERT_GE(lines.size(), 3u) << exec.err;
  // The target sees its own path as argv[0], not the launcher's.
  EXPECT_EQ(lines[0], "argv:0:" + target);
  EXPECT_EQ(lines[1], "argv:1:a b");
  EXPECT_EQ(lines[2], "argv:2:c");
  EXPECT_TRUE(has(lines, "env:OCAMLPATH=" + pkg + "/lib:")) << exec.out;
  EXPECT_EQ(exec.err, "");
  EXPECT_EQ(exec.status, 0);
}

// Covers one launcher's life: as installed, relocated onto the same store, moved away so it
// breaks, then relocated to the new place with no --from.
TEST(Relocate, InstallRelocateMoveAndRelocateAgain) {
  TempDir tmp;
  // The store sits at R/3 beside R/bin, which the SCOPED_TRACE below calls the fallback root.
  const std::string launcher = install_tree(tmp / "R");
  const std::string r_store = tmp / "R/3";
  {
    SCOPED_TRACE("as installed, on the fallback root");
    expect_launches_under(launcher, r_store);
  }

  // No --from is given and the report names no "from", because the slots have not yet held a real
  // store.
  RunResult r = relocate({launcher, r_store});
  EXPECT_EQ(r.out, launcher + ": 6 slots relocated to " + r_store + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string relocated = read_file(launcher);
  // The search starts at the region, which skips the run in the launcher's code that region_at's
  // comment mentions. After relocation, P must not appear anywhere in the region.
  EXPECT_EQ(relocated.find(P, region_at(relocated)), std::string::npos);
  {
    SCOPED_TRACE("relocated to R/3");
    expect_launches_under(launcher, r_store);
  }

  // Moved to a store longer than the 86 bytes a slot once held, spaces
  // and all.
  const std::string moved_root =
      tmp / "moved with spaces/" + std::string(60, 'd') + "/S";
  // rename needs the new parent directories to exist; the final component S is created by the
  // rename itself.
  std::filesystem::create_directories(
      std::filesystem::path(moved_root).parent_path());
  // The whole tree moves, store included, so the path the launcher still holds no longer exists.
  std::filesystem::rename(tmp / "R", moved_root);
  const std::string moved = moved_root + "/bin/vostc";
  const std::string s_store = moved_root + "/3";
  // Guards the point of this step: the new store is longer than a slot's former 86 bytes.
  ASSERT_GT(s_store.size(), 86u);
  // Before relocation, the moved launcher still executes the old target, so execve fails with
  // ENOENT and the launcher exits with status 2.
  RunResult stale = launch(moved, {"x"});
  EXPECT_EQ(stale.err, "Fatal error: exception Unix.Unix_error(Unix.ENOENT, "
                       "\"execve\", \"" + r_store + kTargetSuffix + "\")\n");
  EXPECT_EQ(stale.status, 2);

  // Without --from, the tool takes the old store from the launcher itself and reports it as "from
  // r_store".
  r = relocate({moved, s_store});
  EXPECT_EQ(r.out, moved + ": 6 slots relocated from " + r_store + " to " +
                       s_store + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  {
    SCOPED_TRACE("moved and relocated without --from");
    expect_launches_under(moved, s_store);
  }
}

// Another launcher has 4 slots rather than 6. Its target is the probe, which prints its argv and
// environment as "argv:" and "env:" lines.
TEST(Relocate, AnotherLaunchersSlotsAndSettings) {
  TempDir tmp;
  const std::string launcher = tmp / "R/bin/otherlaunch";
  copy_executable(VOSTC_OTHER_LAUNCHER, launcher);
  copy_executable(VOSTC_PROBE, tmp / "R/3/libexec/other/probe");
  // Runs the same checks before and after relocation onto the same R/3, so the expected output is
  // identical both times.
  for (bool relocated : {false, true}) {
    SCOPED_TRACE(relocated ? "relocated" : "on the fallback root");
    const std::string store = tmp / "R/3";
    if (relocated) {
      RunResult r = relocate({launcher, store});
      EXPECT_EQ(r.out, launcher + ": 4 slots relocated to " + store + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
    }
    RunResult where = launch(launcher, {"----where"});
    EXPECT_EQ(where.out, store + "/libexec/other/probe\n");

    // The given PATH is kept behind the store's libexec/other, and SHELL passes through untouched.
    RunResult exec = launch(launcher, {"go"}, {"PATH=/usr/bin", "SHELL=/bin/sh"});
    std::vector<std::string> lines = testing::lines(exec.out);
    ASSERT_GE(lines.size(), 2u) << exec.err;
    EXPECT_EQ(lines[0], "argv:0:" + store + "/libexec/other/probe");
    EXPECT_EQ(lines[1], "argv:1:go");
    // Everything after argv[0] and argv[1] is environment. Sorting it makes the check independent
    // of the order in which the launcher sets variables.
    std::vector<std::string> env(lines.begin() + 2, lines.end());
    std::sort(env.begin(), env.end());
    EXPECT_EQ(env, (std::vector<std::string>{
                       "env:EMPTY=",
                       "env:OTHER_FLAGS=--root=" + store +
                           "/share -v \"quoted\" back\\slash caf\xc3\xa9"
                           "7 ?\?= 100% --again",
                       "env:OTHER_HOME=" + store,
                       "env:PATH=" + store + "/libexec/other:/usr/bin",
                       "env:SHELL=/bin/sh",
                   }));
    EXPECT_EQ(exec.status, 0);
  }
}

// Another installer overwrote each 86 '_' run in place with its store's
// path padded with '/' in front, behind or both: the
// launcher records nothing, so the old store must be named, whatever
// padding surrounds it.
TEST(Relocate, ALauncherPaddedInPlaceIsRelocatedFromTheStoreNamed) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R");
  std::string bytes = read_file(launcher);
  // Each padding is exactly 86 bytes: 78 + 8, 8 + 78 and 40 + 8 + 38. Replacing a slot therefore
  // never shifts the offsets of later slots.
  const std::string front = std::string(78, '/') + "/old/pkg";
  const std::string paddings[] = {front, "/old/pkg" + std::string(78, '/'),
                                  std::string(40, '/') + "/old/pkg" +
                                      std::string(38, '/')};
  int slots = 0;
  // Each search resumes 86 bytes past the slot just replaced. The replaced slot no longer matches
  // P, so no slot is found twice.
  for (std::size_t at = bytes.find(P, region_at(bytes));
       at != std::string::npos;
       at = bytes.find(P, at + 86))
    bytes.replace(at, 86, paddings[slots++ % 3]);
  ASSERT_EQ(slots, 6);
  write_file(launcher, bytes, 0755);
  const std::string store = tmp / "R/3";

  // `front` fills the first slot, so that is the padded store --show reports on its last line.
  RunResult shown = relocate({"--show", launcher});
  EXPECT_EQ(lines(shown.out).back(),
            "# store: written in place: \"" + front + "\"");
  EXPECT_EQ(shown.status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } refusals[] = {
      {{launcher, store},
       launcher + ": its slots hold a store that another installer wrote in "
                  "place (\"" + front + "\"); name that store with --from OLD"},
      {{"--from", "/old", launcher, store},
       launcher + ": op 1 (target), path at byte 0 holds \"" + front +
           "\", not \"/old\" with only '/' bytes around it"},
  };
  // Every refusal must exit 1, print nothing on stdout and leave the file byte for byte as it was.
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.err);
    RunResult r = relocate(c.args);
    EXPECT_EQ(r.err, "vostc-relocate: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(launcher) == bytes);
  }

  // Naming the exact store is accepted whichever of the three paddings surrounds it in each slot.
  RunResult r = relocate({"--from", "/old/pkg", launcher, store});
  EXPECT_EQ(r.out, launcher + ": 6 slots relocated from /old/pkg to " + store +
                       "\n");
  EXPECT_EQ(r.status, 0);
  expect_launches_under(launcher, store);
}

TEST(Relocate, SeveralLaunchersAndTheLaunchersInADirectory) {
  TempDir tmp;
  const std::string dir = tmp / "bin";
  // The directory mixes two kinds of launcher, a text file, a relative symlink to a-launcher, a
  // subdirectory, the probe and the tool itself.
  copy_executable(VOSTC_BINARY, dir + "/a-launcher");
  copy_executable(VOSTC_OTHER_LAUNCHER, dir + "/b-other");
  write_file(dir + "/c-notes", "not a launcher\n");
  ASSERT_EQ(symlink("a-launcher", (dir + "/d-link").c_str()), 0);
  copy_executable(VOSTC_BINARY, dir + "/e-sub/launcher");
  copy_executable(VOSTC_PROBE, dir + "/f-probe");
  // The tool itself holds the region's magic as a constant, not a region.
  copy_executable(VOSTC_RELOCATE, dir + "/g-relocate");
  // What a killed relocation left: removed, not relocated.
  copy_executable(VOSTC_BINARY, dir + "/.vostc-relocate-Ab12Cd");
  const std::string elsewhere = tmp / "elsewhere/launcher";
  copy_executable(VOSTC_BINARY, elsewhere);
  std::filesystem::create_directory(tmp / "empty");
  // These must stay unchanged: the text file, the launcher inside the subdirectory (which is not
  // descended into), the probe and the tool.
  const std::string untouched[] = {dir + "/c-notes", dir + "/e-sub/launcher",
                                   dir + "/f-probe", dir + "/g-relocate"};
  std::string before[4];
  for (int i = 0; i < 4; ++i) before[i] = read_file(untouched[i]);

  // The directory is named with a trailing '/'. f-probe is named on its own, so the error about it
  // is reported. The empty directory and `elsewhere` are also operands, and "/opt/pkg" is the
  // STORE.
  RunResult r = relocate({dir + "/", dir + "/f-probe", elsewhere, tmp / "empty",
                          "/opt/pkg"});
  // d-link gets no line of its own; only a-launcher, b-other and elsewhere are reported.
  EXPECT_EQ(r.out, dir + "/a-launcher: 6 slots relocated to /opt/pkg\n" + dir +
                       "/b-other: 4 slots relocated to /opt/pkg\n" +
                       elsewhere + ": 6 slots relocated to /opt/pkg\n");
  // Errors on some operands do not stop the others from being relocated, but they make the overall
  // status 1.
  EXPECT_EQ(r.err, "vostc-relocate: " + dir +
                       "/f-probe: not a launcher (no manifest region)\n"
                       "vostc-relocate: " + tmp / "empty" +
                       ": no launcher in it; nothing written\n");
  EXPECT_EQ(r.status, 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(read_file(untouched[i]) == before[i]);
  // The hidden .vostc-relocate-Ab12Cd is gone, and no other temporary or lock file is left behind.
  EXPECT_EQ(entries(dir),
            (std::vector<std::string>{"a-launcher", "b-other", "c-notes",
                                      "d-link", "e-sub", "f-probe",
                                      "g-relocate"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/d-link"));
  EXPECT_EQ(launch(dir + "/b-other", {"----where"}).out,
            "/opt/pkg/libexec/other/probe\n");

  // Again: every launcher holds the store now.
  r = relocate({dir, "/opt/pkg"});
  EXPECT_EQ(r.out, dir + "/a-launcher: 6 slots already hold /opt/pkg; nothing "
                         "written\n" + dir + "/b-other: 4 slots already hold "
                         "/opt/pkg; nothing written\n");
  EXPECT_EQ(r.status, 0);
}

// --show prints a manifest that vostc-make makes the same launcher from,
// before and after a relocation.
TEST(Relocate, ShowPrintsTheManifestItWasMadeFrom) {
  TempDir tmp;
  // The manifest uses each directive, including argv0 three times and clear-env both with names
  // and without.
  const std::string manifest =
      "target @STORE@/bin/probe\n"
      "set HOME @STORE@ and $HOME\n"
      "set EMPTY\n"
      "set-default LANG C.UTF-8\n"
      "unset TMP\n"
      "prefix PATH : @STORE@/bin:@STORE@/sbin\n"
      "suffix FLAGS ; -v\n"
      "add-flag --root=@STORE@\n"
      "append-flag two words\n"
      "argv0 target\n"
      "argv0 my word\n"
      "argv0 invoked\n"
      "chdir @STORE@/work\n"
      "clear-env HOME LANG\n"
      "clear-env\n";
  const std::string launcher = tmp / "R/bin/l";
  RunResult made = make(manifest, launcher);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string as_made = read_file(launcher);

  // Before relocation, --show prints the manifest text unchanged, followed by a comment line
  // naming the store it will use.
  RunResult shown = relocate({"--show", launcher});
  EXPECT_EQ(shown.out,
            manifest + "# store: none; falls back on ../3 beside the launcher\n");
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.status, 0);

  // A store longer than 86 bytes and holding spaces.
  const std::string store = tmp / "a store with spaces/" + std::string(90, 's');
  ASSERT_EQ(relocate({launcher, store}).status, 0);
  shown = relocate({"--show", launcher});
  EXPECT_EQ(shown.out, manifest + "# store: " + store + "\n");
  EXPECT_EQ(shown.status, 0);

  // Building from the relocated launcher's --show output gives the same bytes as the original,
  // unrelocated launcher.
  made = make(shown.out, tmp / "again");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(read_file(tmp / "again") == as_made);
}

TEST(Relocate, RefusalsLeaveEveryFileAsItWas) {
  TempDir tmp;
  // Each case below must leave the five files and the directory listing exactly as they were.
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string dir = tmp / "R/bin";
  const std::string whole = read_file(launcher);
  // A file with two regions: which one the launcher reads is unknown.
  const std::string twice = dir + "/twice", probe = dir + "/probe";
  // `twice` is the launcher followed by another 4096 bytes starting at its magic, so the file
  // holds a second region.
  write_file(twice, whole + whole.substr(whole.find(kMagic), 4096), 0755);
  copy_executable(VOSTC_PROBE, probe);
  // Cut short after its region, and by one byte.
  const std::size_t after_region =
      whole.find(kMagic) + header_word(whole, 20) + 1000;
  ASSERT_LT(after_region, whole.size());
  const std::string cut = dir + "/cut", cut1 = dir + "/cut1";
  write_file(cut, whole.substr(0, after_region), 0755);
  write_file(cut1, whole.substr(0, whole.size() - 1), 0755);
  const std::string fifo = dir + "/fifo", socket_file = dir + "/socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
  {
    // `address` is zero-initialized, so the path copied without its NUL is still terminated; the
    // ASSERT below guarantees there is room for that NUL.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_file.size(), sizeof address.sun_path);
    socket_file.copy(address.sun_path, socket_file.size());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor leaves the bound socket file in the directory.
    close(fd);
  }
  // 30 GB of nothing: refused by its size before any of it is read.
  const std::string huge = dir + "/huge";
  write_file(huge, "", 0755);
  // resize_file sets the length without writing any data.
  std::filesystem::resize_file(huge, 30'000'000'000);
  // A store the region cannot hold: six slots and the record grow by its
  // length, the slots each lose the placeholder's 86 bytes.
  const std::string too_long = "/" + std::string(2999, 'x');
  const std::uint32_t capacity = header_word(whole, 20);
  // With too_long at 3000 bytes, this is 32 + word 24 + 6 × 2914 + 3000, that is word 24 + 20516
  // bytes.
  const std::uint64_t needed = 32 + header_word(whole, 24) +
                               6 * (too_long.size() - 86) + too_long.size();
  ASSERT_GT(needed, capacity);
  // In the child, caps written files at 4096 bytes, so writing the replacement fails with "File
  // too large".
  const auto small_files = [] {
    rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  // A run that would block or read everything is stopped, not waited for.
  const auto bounded = [] {
    alarm(5);
#if !VOSTC_SANITIZED  // the sanitizers' runtime reserves terabytes
    rlimit limit = {512 << 20, 512 << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
  };
  const std::string see = " (see vostc-relocate --help)";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    // Passed to relocate to run in the child. Left empty for cases that need no limit.
    std::function<void()> in_child = {};
  } cases[] = {
      {{launcher, "opt/pkg"}, 2,
       "STORE must be an absolute path, not \"opt/pkg\""},
      {{launcher, ""}, 2, "STORE must be an absolute path, not \"\""},
      {{launcher, "/opt\npkg"}, 2, "STORE holds a newline byte"},
      {{launcher, "/opt/a:b"}, 2,
       "STORE holds ':', which would split every search path the launcher "
       "sets"},
      {{"--from", "/opt\n", launcher, "/opt"}, 2,
       "OLD (--from) holds a newline byte"},
      {{launcher}, 2, "expected LAUNCHER... and STORE, got 1 operand" + see},
      {{"--force", launcher, "/opt"}, 2, "unknown option \"--force\"" + see},
      {{"--show", launcher, "/opt"}, 2,
       "expected one LAUNCHER after --show, got 2 operands" + see},
      {{"--from", "/old", launcher, "/opt"}, 1,
       launcher + ": its slots still hold the placeholder (it was never "
                  "relocated), so leave out --from"},
      {{launcher, too_long}, 1,
       launcher + ": STORE is too long for this launcher: its manifest would "
                  "need " + std::to_string(needed - capacity) +
           " bytes more than its region of " + std::to_string(capacity) +
           " bytes holds"},
      {{probe, "/opt"}, 1,
       probe + ": not a launcher (no manifest region)"},
      {{"--show", probe}, 1,
       probe + ": not a launcher (no manifest region)"},
      {{twice, "/opt"}, 1, twice + ": more than one manifest region"},
      {{dir + "/none", "/opt"}, 1,
       "cannot read \"" + dir + "/none\": No such file or directory"},
      {{launcher, "/opt"}, 1,
       "cannot replace \"" + launcher + "\": write: File too large",
       small_files},
      {{cut, "/opt"}, 1,
       cut + ": cut short or damaged: its section header table ends at byte " +
           std::to_string(whole.size()) + ", past the end of the file (" +
           std::to_string(after_region) + " bytes)"},
      {{"--dry-run", cut1, "/opt"}, 1,
       cut1 + ": cut short or damaged: its section header table ends at "
              "byte " + std::to_string(whole.size()) +
           ", past the end of the file (" + std::to_string(whole.size() - 1) +
           " bytes)"},
      {{fifo, "/opt"}, 1, "cannot read \"" + fifo + "\": not a regular file",
       bounded},
      {{"--dry-run", fifo, "/opt"}, 1,
       "cannot read \"" + fifo + "\": not a regular file", bounded},
      {{socket_file, "/opt"}, 1,
       "cannot read \"" + socket_file + "\": not a regular file", bounded},
      {{huge, "/opt"}, 1,
       "cannot read \"" + huge + "\": it is 30000000000 bytes long; no "
       "launcher is larger than 64 MiB",
       bounded},
  };
  // Captured before the cases run, so each case can be checked for a stray temporary or lock file.
  const std::vector<std::string> listing = entries(dir);
  // The fifo, socket and huge file are left out: reading them back here would block or read 30 GB.
  const std::string files[] = {launcher, twice, probe, cut, cut1};
  std::string before[5];
  for (int i = 0; i < 5; ++i) before[i] = read_file(files[i]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult r = relocate(c.args, c.in_child);
    EXPECT_EQ(r.err, "vostc-relocate: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, c.status);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(read_file(files[i]) == before[i]);
    EXPECT_EQ(entries(dir), listing);
  }
}

TEST(Relocate, RefusesADirectoryItCannotWriteTo) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to any directory";
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string before = read_file(launcher);
  // Mode 0555 removes write permission from the directory, so the lock file below cannot be
  // created.
  chmod((tmp / "R/bin").c_str(), 0555);
  RunResult r = relocate({launcher, "/opt"});
  EXPECT_EQ(r.err, "vostc-relocate: cannot replace \"" + launcher +
                       "\": cannot lock \"" + tmp / "R/bin" + "\": create \"" +
                       tmp / "R/bin/.vostc-lock" + "\": Permission denied\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(launcher), before);
}

TEST(Relocate, DryRunListsEverySlotAndWritesNothing) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string store = "/opt/my pkg";
  // The first pass sees slots holding P. The relocation at the end of that pass makes the second
  // pass see "/opt/my pkg".
  for (const std::string& from : {P, store}) {
    SCOPED_TRACE(from);
    const std::string bytes = read_file(launcher);
    RunResult r = relocate({"--dry-run", launcher, "/new"});
    const std::string change = ": \"" + from + "\" -> \"/new\"\n";
    // The second CAML_LD_LIBRARY_PATH slot follows the old store plus "/i/vost-ecbbc26e" (16
    // bytes) and "/stublibs:" (10 bytes). For "/opt/my pkg" (11 bytes), it therefore starts at
    // byte 37.
    EXPECT_EQ(r.out, launcher + ": 6 slots; dry run, nothing written\n"
                     "op 1 (target), path at byte 0" + change +
                     "op 2 (set CAML_LD_LIBRARY_PATH), template at byte 0" +
                     change +
                     "op 2 (set CAML_LD_LIBRARY_PATH), template at byte " +
                     std::to_string(from.size() + 26) + change +
                     "op 3 (set OCAMLPATH), template at byte 0" + change +
                     "op 4 (set MAN_PATH), template at byte 0" + change +
                     "op 5 (set PATH), template at byte 0" + change);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(read_file(launcher) == bytes);
    // Relocates for real so the next pass starts from `store`.
    ASSERT_EQ(relocate({launcher, store}).status, 0);
  }
}

TEST(Relocate, KeepsTheModeAndReplacesTheFileBehindALink) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  // 0710 is an uncommon mode, so keeping it shows the replacement copies the old file's mode.
  chmod(launcher.c_str(), 0710);
  const std::string link = tmp / "vostc";
  ASSERT_EQ(symlink(launcher.c_str(), link.c_str()), 0);
  RunResult r = relocate({link, "/opt/pkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st;
  ASSERT_EQ(stat(launcher.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0710u);
  // The link resolves to the file that was replaced, and no temporary or lock file remains in
  // R/bin.
  EXPECT_EQ(entries(tmp / "R/bin"), std::vector<std::string>{"vostc"});
  EXPECT_EQ(launch(link, {"----where"}).out, "/opt/pkg" + kTargetSuffix + "\n");
}

// A launcher whose manifest names no @STORE@ has nothing to relocate: it
// is left as it is, inode and all, and the report says why, whatever the
// length of the store that its region could not hold.
TEST(Relocate, ALauncherWithNoSlotIsLeftAlone) {
  TempDir tmp;
  const std::string launcher = tmp / "bin/l";
  ASSERT_EQ(make("target /usr/bin/true\n", launcher).status, 0);
  for (const std::string& store :
       {std::string("/opt/pkg"), "/" + std::string(20000, 's')}) {
    SCOPED_TRACE(store.size());
    struct stat before, after;
    ASSERT_EQ(stat(launcher.c_str(), &before), 0);
    const RunResult r = relocate({launcher, store});
    EXPECT_EQ(r.out, launcher + ": no slot; its manifest names no @STORE@, nothing written\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(stat(launcher.c_str(), &after), 0);
    // An unchanged inode shows the file was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);
  }
}

TEST(Relocate, RelocatingToTheSameStoreChangesNothing) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  ASSERT_EQ(relocate({launcher, "/opt/pkg"}).status, 0);
  const std::string bytes = read_file(launcher);
  struct stat before, after;
  ASSERT_EQ(stat(launcher.c_str(), &before), 0);
  for (const auto& args : {std::vector<std::string>{launcher, "/opt/pkg"},
                           {"--from", "/opt/pkg/", launcher, "/opt/pkg"}}) {
    RunResult r = relocate(args);
    EXPECT_EQ(r.out,
              launcher + ": 6 slots already hold /opt/pkg; nothing written\n");
    EXPECT_EQ(r.status, 0);
  }
  ASSERT_EQ(stat(launcher.c_str(), &after), 0);
  EXPECT_EQ(read_file(launcher), bytes);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // An unchanged modification time shows nothing was written to the file.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(Relocate, HelpExplainsTheCommand) {
  RunResult r = relocate({"--help"});
  // rfind with position 0 returns 0 only when the text starts at the beginning, so this is a
  // prefix test.
  EXPECT_EQ(r.out.rfind("Usage: vostc-relocate [--dry-run] [--from OLD] "
                        "[--wait SECONDS] LAUNCHER... STORE\n"
                        "       vostc-relocate --show LAUNCHER\n",
                        0),
            0u);
  for (const char* word : {"--from OLD", "--dry-run", "--show", "atomically",
                           "no padding", "directory", "86"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace vostc::testing
