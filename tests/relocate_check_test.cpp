// vostc-relocate --check on installed trees made by vostc-make and broken
// one way each: its exact report and exit status, and a tree left exactly
// as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

namespace fs = std::filesystem;

// The program's path is put in front of `args` as argv[0], so each caller passes only the options
// and operands.
RunResult tool(const char* path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  return run({path, args, {}, "", {}});
}

// R/bin/tool made from `manifest`, with the probe at R/3/pkg/prog.
std::string make_tree(const std::string& root, const std::string& manifest) {
  // The probe becomes the target under R/3, the store that an unrelocated launcher at R/bin/tool
  // falls back on (../3 beside its own file), so a fresh tree already has a target that exists.
  copy_executable(VOSTC_PROBE, root + "/3/pkg/prog");
  const std::string launcher = root + "/bin/tool";
  fs::create_directories(root + "/bin");
  write_file(root + "/tool.manifest", manifest);
  RunResult made = tool(VOSTC_MAKE, {"--launcher", VOSTC_BASE, "-o", launcher,
                                     root + "/tool.manifest"});
  // EXPECT rather than ASSERT, because this function returns a value; a failed make is recorded
  // and the launcher path is still returned.
  EXPECT_EQ(made.status, 0) << made.err;
  return launcher;
}

void relocate_to(const std::string& launcher, const std::string& store) {
  RunResult r = tool(VOSTC_RELOCATE, {launcher, store});
  ASSERT_EQ(r.status, 0) << r.err;
}

// Writes `store`, padded with '/' to 86 bytes (before it, or after it),
// over every slot of the launcher's region, as another installer does.
void pad_in_place(const std::string& launcher, const std::string& store,
                  bool pad_after = false) {
  // The store must be at most 86 bytes, the slot's width; a store "3" padded after becomes "3" and
  // 85 '/' bytes.
  std::string bytes = read_file(launcher);
  const std::string slot(86, '_');
  const std::string padding(86 - store.size(), '/');
  const std::string padded = pad_after ? store + padding : padding + store;
  // The 16-byte needle includes the literal's terminating NUL. The slot search starts at the
  // region, so any run of 86 '_' bytes before it is left alone; with no region, the search starts
  // at npos and nothing is replaced.
  const std::size_t region = bytes.find(std::string("\177VOSTC-MANIFEST", 16));
  // After each replacement the search resumes at the padded bytes, which hold no '_', and so it
  // moves on to the next slot.
  for (std::size_t at = bytes.find(slot, region); at != std::string::npos;
       at = bytes.find(slot, at))
    bytes.replace(at, slot.size(), padded);
  write_file(launcher, bytes, 0755);
}

TEST(RelocateCheck, ReportsEachProblemOfATreeWithWhatToDo) {
  const std::string kTarget = "target @STORE@/pkg/prog\n";
  struct Case {
    std::string name;
    std::string manifest;
    // Breaks the tree at R; returns the operand to check.
    std::function<std::string(const std::string& R, const std::string& L)> setup;
    // With "R" for the tree's real path, "L" for the operand and "PAD" for
    // the '/' bytes that pad R/P to a slot.
    std::string out;
    // The exit status of a plain --check. Under --strict, a case whose output has a note exits 1
    // instead.
    int status;
  } cases[] = {
      {"healthy", kTarget + "chdir @STORE@/pkg\n",
       [](auto& R, auto& L) { relocate_to(L, R + "/3"); return L; },
       "1 launcher checked, no problem found\n", 0},
      {"a relative target is found from its chdir directory",
       kTarget + "chdir R/\n",
       [](auto&, auto& L) { pad_in_place(L, "3", true); return L; },
       "1 launcher checked, no problem found\n", 0},
      {"on its fallback, reached through a link", kTarget,
       [](auto& R, auto& L) {
         fs::create_directories(R + "/../X/bin");
         fs::create_symlink(L, R + "/../X/bin/tool");
         return R + "/../X/bin/tool";
       },
       "L: note: not relocated; it falls back on the store R/3 (../3 beside "
       "its own file), which exists\n"
       "1 launcher checked, no problem found (1 note)\n",
       0},
      {"on its fallback, which is missing", kTarget,
       [](auto& R, auto& L) { fs::remove_all(R + "/3"); return L; },
       "L: not relocated; it falls back on the store R/3 (../3 beside its own "
       "file), which does not exist; relocate it to its store: vostc-relocate "
       "L STORE\n",
       1},
      {"recorded store missing", kTarget,
       [](auto& R, auto& L) { relocate_to(L, R + "/S"); return L; },
       "L: its store R/S does not exist; install the store there, or relocate "
       "the launcher to where it is: vostc-relocate L STORE\n",
       1},
      {"store written in place missing", kTarget,
       [](auto& R, auto& L) { pad_in_place(L, R + "/P"); return L; },
       "L: the store written in place, \"PADR/P\", does not exist; install "
           "the store there, or relocate the launcher to where it is: vostc-relocate --from OLD L STORE\n",
       1},
      {"target missing in the store", kTarget,
       [](auto& R, auto& L) {
         relocate_to(L, R + "/3");
         fs::remove(R + "/3/pkg/prog");
         return L;
       },
       "L: its target R/3/pkg/prog does not exist; install it in the store, or "
       "relocate the launcher to the store that holds it\n",
       1},
      {"target missing under the fallback store", kTarget,
       [](auto& R, auto& L) { fs::remove(R + "/3/pkg/prog"); return L; },
       "L: note: not relocated; it falls back on the store R/3 (../3 beside "
       "its own file), which exists\n"
       "L: its target R/3/pkg/prog (under the fallback store) does not exist; "
       "install it in the store, or relocate the launcher to the store that "
       "holds it\n",
       1},
      {"target outside the store missing", "target /nonexistent/prog\n",
       [](auto&, auto& L) { return L; },
       "L: its target /nonexistent/prog does not exist; install it, or remake "
       "the launcher with the program's path\n",
       1},
      {"target not executable", kTarget,
       [](auto& R, auto& L) {
         relocate_to(L, R + "/3");
         ::chmod((R + "/3/pkg/prog").c_str(), 0644);
         return L;
       },
       "L: its target R/3/pkg/prog is not executable (mode 0644); chmod +x it\n",
       1},
      {"chdir directory missing", kTarget + "chdir @STORE@/work\n",
       [](auto& R, auto& L) { relocate_to(L, R + "/3"); return L; },
       "L: its chdir directory R/3/work does not exist; create it, or remake "
       "the launcher with another chdir\n",
       1},
      {"set-user-ID and relocated", kTarget,
       [](auto& R, auto& L) {
         relocate_to(L, R + "/3");
         ::chmod(L.c_str(), 04755);
         return L;
       },
       "1 launcher checked, no problem found\n", 0},
      {"set-user-ID and not relocated: no fallback", kTarget,
       [](auto&, auto& L) { ::chmod(L.c_str(), 04755); return L; },
       "L: set-user-ID launcher not relocated; it refuses to run rather than "
       "take its store from beside its own file; relocate it to its store: "
       "vostc-relocate L STORE\n",
       1},
      {"set-group-ID with a relative store written in place", kTarget,
       [](auto&, auto& L) {
         pad_in_place(L, "3", true);
         ::chmod(L.c_str(), 02755);
         return L;
       },
       "L: the store written in place, \"3" + std::string(85, '/') +
           "\", is not an absolute path: a set-group-ID launcher refuses a "
           "target under it, and any other path under it names a place in its "
           "caller's working directory; relocate it to its store: "
           "vostc-relocate --from OLD L STORE\n",
       1},
      {"chdir from the environment is a note", kTarget + "chdir $HOME/work\n",
       [](auto& R, auto& L) { relocate_to(L, R + "/3"); return L; },
       "L: note: its chdir directory $HOME/work takes a variable from the "
       "environment it runs in; not checked\n"
       "1 launcher checked, no problem found (1 note)\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    // The canonical path has no symlinks in it, so R matches the real path that the tool prints in
    // its report.
    const std::string R = fs::canonical(tmp.path()).string() + "/R";
    std::string manifest = c.manifest;
    // The "R" after "chdir " (at + 6) becomes the tree's real path. This happens before make_tree,
    // because the directory is written into the launcher when it is made.
    if (const std::size_t at = manifest.find("chdir R/"); at != std::string::npos)
      manifest.replace(at + 6, 1, R);
    const std::string L = make_tree(R, manifest);
    // Each setup returns the operand to check: usually L, but a symlink path when the launcher is
    // reached through a link.
    const std::string operand = c.setup(R, L);
    std::string want = c.out;
    // The order matters: PAD first, then R, then L. Each search resumes after the text it
    // inserted, so a path brought in by one pass is never rewritten by the same pass. For example,
    // "PADR/P" becomes 86 - R.size() - 2 '/' bytes followed by R/P, exactly one slot wide.
    for (auto [from, to] : {std::pair<std::string, std::string>{
                                "PAD", std::string(86 - R.size() - 2, '/')},
                            {"R/", R + "/"},
                            {"L: ", operand + ": "},
                            {"vostc-relocate L ", "vostc-relocate " + operand + " "},
                            {"OLD L ", "OLD " + operand + " "}})
      for (std::size_t at = want.find(from); at != std::string::npos;
           at = want.find(from, at + to.size()))
        want.replace(at, from.size(), to);
    // The report goes to standard output only; a broken tree is a finding, not an error, so
    // standard error stays empty.
    RunResult r = tool(VOSTC_RELOCATE, {"--check", operand});
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    // --strict: a note fails the check as a problem does, and then no
    // summary says that no problem was found.
    const bool noted = want.find(": note: ") != std::string::npos;
    // Only passing runs end with a summary line. For one with notes, the text is cut just after
    // the newline that ends the line before the summary, so "L: note: …\n1 launcher checked, … (1
    // note)\n" keeps only the note line. Failing runs with notes, such as the fallback-store case,
    // have no summary and are left whole.
    if (noted && c.status == 0) want.erase(want.rfind('\n', want.size() - 2) + 1);
    r = tool(VOSTC_RELOCATE, {"--check", "--strict", operand});
    EXPECT_EQ(r.out, want);
    // Under --strict, any note makes the run fail with status 1, even where the plain check
    // passed.
    EXPECT_EQ(r.status, noted ? 1 : c.status);
  }
}

// --check and --show only look: not even an access time moves.
TEST(RelocateCheck, MovesNoAccessTime) {
  TempDir tmp;
  const std::string R = fs::canonical(tmp.path()).string() + "/R";
  const std::string L = make_tree(R, "target @STORE@/pkg/prog\n");
  relocate_to(L, R + "/3");
  // An access time long before the last change, which any read moves
  // unless the file system records none.
  const auto age = [](const std::string& path) {
    // The access time is set to second 1000 and the modification time is kept (UTIME_OMIT), so the
    // access time now lies before the last change.
    const struct timespec times[2] = {{1000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const auto atime = [](const std::string& path) {
    struct stat st = {};
    ::stat(path.c_str(), &st);
    return st.st_atim.tv_sec;
  };
  // A scratch file is read once to see whether this file system moves access times at all. If it
  // stays at 1000, reads leave no trace here, and the test would prove nothing.
  write_file(R + "/probe", "x");
  age(R + "/probe");
  read_file(R + "/probe");
  if (atime(R + "/probe") == 1000)
    GTEST_SKIP() << "the file system records no access times";
  age(L);
  // The directory is aged too, because checking R/bin lists it, and listing is a read of the
  // directory.
  age(R + "/bin");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--check", R + "/bin"}, {"--check", L},
        {"--show", L}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    RunResult r = tool(VOSTC_RELOCATE, args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The access times are checked after each command, so whichever of the three reads a file is
    // named in the trace.
    EXPECT_EQ(atime(L), 1000);
    EXPECT_EQ(atime(R + "/bin"), 1000);
  }
}

// The file bytes show an in-place rewrite and the modification time shows any write. The inode
// shows a file replaced by a new one under the same name, which keeps neither.
struct Snapshot {
  std::string bytes;
  struct timespec mtime;
  ino_t inode;
};

std::map<std::string, Snapshot> snapshot(const std::string& root) {
  std::map<std::string, Snapshot> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    ::lstat(e.path().c_str(), &st);
    files[e.path()] = {e.is_regular_file() ? read_file(e.path()) : "",
                       st.st_mtim, st.st_ino};
  }
  return files;
}

TEST(RelocateCheck, ADirectoryIsCheckedLauncherByLauncherAndLeftAsItWas) {
  // The tree holds one sound launcher (relocated to its existing store), one launcher whose chdir
  // directory does not exist, and a plain file that is no launcher.
  TempDir tmp;
  const std::string R = fs::canonical(tmp.path()).string() + "/R";
  const std::string sound = make_tree(R, "target @STORE@/pkg/prog\n");
  relocate_to(sound, R + "/3");
  write_file(R + "/z.manifest", "chdir /nonexistent\ntarget /bin/sh\n");
  ASSERT_EQ(tool(VOSTC_MAKE, {"--launcher", VOSTC_BASE, "-o", R + "/bin/z",
                              R + "/z.manifest"})
                .status,
            0);
  write_file(R + "/bin/README", "not a launcher\n");
  // The snapshot covers the whole temporary directory, so a file written beside the tree or a
  // temporary left behind would also show.
  const auto before = snapshot(tmp.path());

  RunResult r = tool(VOSTC_RELOCATE, {"--check", R + "/bin"});
  // Only the broken launcher is reported. In a directory, the sound launcher passes silently and
  // README is skipped rather than refused.
  EXPECT_EQ(r.out, R + "/bin/z: its chdir directory /nonexistent does not "
                       "exist; create it, or remake the launcher with another "
                       "chdir\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);

  const auto after = snapshot(tmp.path());
  // Equal counts, together with each path found again below, mean that no file was added or
  // removed.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [path, was] : before) {
    SCOPED_TRACE(path);
    ASSERT_EQ(after.count(path), 1u);
    const Snapshot& now = after.at(path);
    EXPECT_EQ(now.bytes, was.bytes);
    EXPECT_EQ(now.inode, was.inode);
    EXPECT_EQ(now.mtime.tv_sec, was.mtime.tv_sec);
    EXPECT_EQ(now.mtime.tv_nsec, was.mtime.tv_nsec);
  }

  // A file that is no launcher, and a directory with none, are refused.
  r = tool(VOSTC_RELOCATE, {"--check", R + "/bin/README", R + "/3"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vostc-relocate: " + R + "/bin/README: not a launcher (no "
                   "manifest region)\nvostc-relocate: " + R +
                   "/3: no launcher in it\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace vostc::testing
