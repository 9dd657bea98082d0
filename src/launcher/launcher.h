// The launcher's two sequences: startup computes the process-wide values
// once, in a fixed order; the main sequence builds the target's environment
// and lets the argument vector choose where, env or exec mode.
#pragma once

#include "base/array.h"
#include "base/bytes.h"
#include "env/env_map.h"
#include "env/fallback.h"
#include "launcher/launch_manifest.h"
#include "paths/path_text.h"

namespace vostc {

// What the operating system hands the process.
struct ProcessInput {
  Array<Bytes> args;  // argument 0 included
  const char* const* environ = nullptr;
};

// The process-wide values, each computed once, in this order, and never
// changed afterwards.
struct Startup {
  bool secure;  // set-user-ID or set-group-ID execution
  HostKind host;
  Bytes startCwd;
  Bytes curExecutable;  // link-resolved, absolute
};

// The startup sequence: whether the run is privileged, the host kind, the
// working directory, the environment map (seeded into `envMap`, in its
// place in this order) and the launcher's own resolved path. Any failure
// here is fatal in every mode.
Startup run_startup(const ProcessInput& input, EnvMap& envMap);

enum class Mode { Where, Env, Exec };

// The Sys_error message of a privileged run that would take its install
// store from its own location.
inline constexpr Bytes kUnrelocatedPrivilegedRun =
    "set-user-ID or set-group-ID launcher was never relocated; it will not "
    "take its install store from its own path";

// The Sys_error message, before ": <target>", of a privileged run whose
// target is not an absolute path.
inline constexpr Bytes kRelativePrivilegedTarget =
    "set-user-ID or set-group-ID launcher will not run a target that is not "
    "an absolute path";

// The sole arguments that ask for the plan instead of the run.
inline constexpr Bytes whereOption = "----where";
inline constexpr Bytes envOption = "----env";

// whereOption or envOption as the sole argument, byte for byte; anything
// else is exec mode.
Mode select_mode(Slice<Bytes> args);

// The outcome of the main sequence: lines to print, or what to execute.
// Every string view points at NUL-terminated storage.
struct Plan {
  Mode mode;
  Bytes target;        // where and exec modes
  EnvEntries envList;  // already the array execve takes
  Array<Bytes> argv;   // exec mode: argument 0 as the manifest chooses
  Bytes chdir;         // exec mode: where the program starts, if set
  bool has_chdir = false;
};

// What the operations make of the argument vector: the flags around the
// caller's arguments and how argument 0 is chosen.
struct Arguments {
  Array<Bytes> before;  // add-flag arguments
  Array<Bytes> after;   // append-flag arguments
  Op argv0 = Op::Argv0Target;
  Bytes argv0_word;     // for Op::Argv0Word
};

// Applies the manifest's operations in order: the environment ones to
// `envMap`, the target and the directory (expanded where it stood) to
// `plan`, the rest to what it returns.
Arguments apply_operations(const LaunchManifest& manifest, bool secure,
                           EnvMap& envMap, Plan& plan);

// Expands the settings and applies the fallback in every mode, then picks
// the mode. A privileged run of a launcher whose stored paths still hold
// the placeholder stops first, with kUnrelocatedPrivilegedRun: its store
// would be found from its own path, which whoever can link or move the
// file controls. A privileged run applies no fallback at all, and stops
// with kRelativePrivilegedTarget where the target is not absolute. In exec mode it replaces argument 0 (Invalid_argument
// "index out of bounds" for an empty vector) and refuses strings the system
// cannot take: a NUL in the target gives Unix_error(ENOENT, "execve",
// target), one in an argument or environment entry Unix_error(EINVAL,
// "execve", it).
Plan run_main_sequence(const LaunchManifest& manifest, const Startup& startup,
                       EnvMap& envMap, Slice<Bytes> args);

// Prints the plan's lines (where and env modes) to `fd`, one write per line;
// in env mode the passed-through entries come first, as the target gets them.
void print_plan(const Plan& plan, int fd);

// Inherited entries that the map never holds and the target receives as
// they are, ahead of the others: on Windows those that begin with '=' (the
// working directory of each drive, "=C:=C:\x"), which are no variable a
// manifest can name. None elsewhere.
Slice<Bytes> passed_through_entries();

// Changes to the plan's directory, if it has one (Unix_error(code, "chdir",
// dir) when it cannot), and replaces the process with the plan's target;
// fails with Unix_error(code, "execve", target) when execve returns. The environment
// array gets its terminating null pointer in place.
[[noreturn]] void exec_plan(Plan& plan);

// The whole run of one process: exits with status 0 after where and env
// modes, becomes the target in exec mode, and ends in the fatal report on
// every failure.
[[noreturn]] void run(int argc, char** argv, char** environ);

}  // namespace vostc
