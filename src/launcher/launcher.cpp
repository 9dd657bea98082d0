#include "launcher/launcher.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "env/fallback.h"
#include "launcher/failure.h"
#include "launcher/fatal_report.h"
#include "launcher/output.h"
#include "paths/self_location.h"

namespace vostc {

Startup run_startup(const ProcessInput& input, Bytes exe_path,
                    bool exe_path_resolved) {
  const HostKind host = native_host();
  const Bytes cwd = read_start_cwd();
  EnvMap map = seedEnvMap(input.environ, input.secure);
  const Bytes cur = exe_path_resolved
                        ? resolve_resolved_path(exe_path, cwd, host)
                        : resolve_path(exe_path, cwd, host);
  return Startup{host, cwd, map, cur, input.secure};
}

Mode select_mode(Slice<Bytes> args, const LaunchManifest& manifest) {
  if (args.size() == 2 && args[1] == manifest.whereOption) return Mode::Where;
  if (args.size() == 2 && args[1] == manifest.envOption) return Mode::Env;
  return Mode::Exec;
}

namespace {

// True when a stored path still holds a placeholder run for `rewriter`.
bool holds_placeholder(const LaunchManifest& manifest,
                       const FallbackRewriter& rewriter) {
  for (const Operation& op : manifest.ops)
    for (Bytes field : op.field)
      if (rewriter.changes(field)) return true;
  return false;
}

void check_exec_strings(const Plan& plan) {
  if (plan.target.contains('\0'))
    fail(Failure::unix_error(ENOENT, "execve", plan.target));
  for (Bytes arg : plan.argv)
    if (arg.contains('\0')) fail(Failure::unix_error(EINVAL, "execve", arg));
  // Only an entry the settings made can hold a NUL byte (see EnvEntries).
  if (plan.envList.with_nul.empty()) return;
  for (size_t i = 0; i < plan.envList.size(); ++i)
    if (plan.envList[i].contains('\0'))
      fail(Failure::unix_error(EINVAL, "execve", plan.envList[i]));
}

}  // namespace

Launch apply_operations(const LaunchManifest& manifest, Startup& startup) {
  Launch launch;
  for (const Operation& op : manifest.ops) {
    switch (op.op) {
      case Op::Target:
        launch.target = op.field[0];
        break;
      case Op::AddFlag:
        launch.before.push_back(op.field[0]);
        break;
      case Op::AppendFlag:
        launch.after.push_back(op.field[0]);
        break;
      case Op::Argv0Target:
      case Op::Argv0Invoked:
      case Op::Argv0Word:
        launch.argv0 = op.op;
        launch.argv0_word = op.field[0];
        break;
      case Op::Chdir: {
        // Expanded against the environment as the operations before it
        // left it.
        Text dir(op.field[0].size());
        expand_into(startup.envMap, op.field[0], dir);
        launch.chdir = dir.finish();
        launch.has_chdir = true;
        break;
      }
      default:
        apply_env_operation(startup.envMap, op, startup.secure);
        break;
    }
  }
  return launch;
}

Plan run_main_sequence(const LaunchManifest& manifest, Startup& startup,
                       Array<Bytes> args) {
  // One rewriter serves the environment and every stored path: what it is
  // built from does not change during a run.
  const FallbackRewriter rewriter = expandFallback(
      manifest.placeholderPrefix, startup.curExecutable, startup.host);
  if (startup.secure && holds_placeholder(manifest, rewriter))
    fail(Failure::sys_error(kUnrelocatedPrivilegedRun));
  Plan plan;
  const Launch launch = apply_operations(manifest, startup);
  plan.envList = startup.envMap.take_entries();
  rewrite_entries(rewriter, plan.envList);
  plan.mode = select_mode(args, manifest);
  if (plan.mode != Mode::Where) plan.envList.settle();
  if (plan.mode == Mode::Env) return plan;
  if (launch.target.empty())
    fail(Failure::sys_error("the launch manifest names no target"));
  // Stored strings end in a NUL byte, as rewritten ones do.
  plan.target = rewriter(launch.target);
  if (plan.mode == Mode::Where) return plan;
  if (args.empty()) fail(Failure::invalid_argument("index out of bounds"));
  Array<Bytes> argv(launch.before.size() + args.size() + launch.after.size());
  switch (launch.argv0) {
    case Op::Argv0Invoked:
      argv.push_back(args[0]);
      break;
    case Op::Argv0Word:
      argv.push_back(rewriter(launch.argv0_word));
      break;
    default:
      argv.push_back(plan.target);
      break;
  }
  for (Bytes flag : launch.before) argv.push_back(rewriter(flag));
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i]);
  for (Bytes flag : launch.after) argv.push_back(rewriter(flag));
  plan.argv = argv;
  if (launch.has_chdir) {
    plan.chdir = rewriter(launch.chdir);
    plan.has_chdir = true;
  }
  check_exec_strings(plan);
  return plan;
}

void print_plan(const Plan& plan, int fd) {
  if (plan.mode == Mode::Where) {
    write_line(fd, plan.target);
  } else if (plan.mode == Mode::Env) {
    for (size_t i = 0; i < plan.envList.size(); ++i)
      write_line(fd, plan.envList[i]);
  }
}

void run(int argc, char** argv, char** environ) {
  ProcessInput input;
  input.args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) input.args.push_back(argv[i]);
  input.environ = environ;
  input.secure = process_is_secure();
  bool recorded = false;
  const Bytes exe_path =
      discover_exe_path(argc > 0 ? argv[0] : "", input.secure, recorded);
  Startup startup =
      run_startup(input, exe_path, recorded && kPlatformExePathIsResolved);
  Plan plan = run_main_sequence(launch_manifest(), startup, input.args);
  if (plan.mode == Mode::Exec) exec_plan(plan);
  print_plan(plan, STDOUT_FILENO);
  do_at_exit();
  // Leave without unwinding: the process is done and the memory goes back
  // with it.
  exit(0);
}

}  // namespace vostc
