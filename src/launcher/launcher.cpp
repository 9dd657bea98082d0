#include "launcher/launcher.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "env/fallback.h"
#include "base/failure.h"
#include "base/platform.h"
#include "launcher/fatal_report.h"
#include "launcher/output.h"
#include "paths/self_location.h"

namespace vostc {

Startup run_startup(const ProcessInput& input, EnvMap& envMap) {
  const bool secure = process_is_secure();
  const HostKind host = native_host();
  const Bytes cwd = read_start_cwd();
  envMap = seedEnvMap(input.environ, secure);
  const Bytes arg0 = input.args.empty() ? Bytes() : input.args[0];
  return Startup{secure, host, cwd, own_path(arg0, secure, cwd, host)};
}

Mode select_mode(Slice<Bytes> args) {
  if (args.size() == 2 && args[1] == whereOption) return Mode::Where;
  if (args.size() == 2 && args[1] == envOption) return Mode::Env;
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

Bytes relative_privileged_target(Bytes target) {
  Text message(kRelativePrivilegedTarget.size() + 2 + target.size());
  message += kRelativePrivilegedTarget;
  message += ": ";
  message += target;
  return message.finish();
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

Arguments apply_operations(const LaunchManifest& manifest, bool secure,
                           EnvMap& envMap, Plan& plan) {
  Arguments arguments;
  for (const Operation& op : manifest.ops) {
    switch (op.op) {
      case Op::Target:
        plan.target = op.field[0];
        break;
      case Op::AddFlag:
        arguments.before.push_back(op.field[0]);
        break;
      case Op::AppendFlag:
        arguments.after.push_back(op.field[0]);
        break;
      case Op::Argv0Target:
      case Op::Argv0Invoked:
      case Op::Argv0Word:
        arguments.argv0 = op.op;
        arguments.argv0_word = op.field[0];
        break;
      case Op::Chdir: {
        // Expanded against the environment as the operations before it
        // left it.
        Text dir(op.field[0].size());
        expand_into(envMap, op.field[0], dir);
        plan.chdir = dir.finish();
        plan.has_chdir = true;
        break;
      }
      default:
        apply_env_operation(envMap, op, secure);
        break;
    }
  }
  return arguments;
}

Plan run_main_sequence(const LaunchManifest& manifest, const Startup& startup,
                       EnvMap& envMap, Slice<Bytes> args) {
  // One rewriter serves the environment and every stored path: what it is
  // built from does not change during a run.
  const FallbackRewriter rewriter = expandFallback(
      region::kPlaceholderLength, startup.curExecutable, startup.host);
  // A privileged run takes nothing from its own location: whoever can link
  // or move the file chooses that. It uses only the store written into it,
  // and a run of '_' that expansion makes stays as it is.
  const bool fallback = !startup.secure;
  auto place = [&](Bytes s) { return fallback ? rewriter(s) : s; };
  if (startup.secure && holds_placeholder(manifest, rewriter))
    fail(Failure::sys_error(kUnrelocatedPrivilegedRun));
  Plan plan;
  const Arguments arguments =
      apply_operations(manifest, startup.secure, envMap, plan);
  // A relative target is looked up in the working directory of whoever
  // runs a privileged launcher.
  if (startup.secure && !plan.target.empty() &&
      !is_abs(plan.target, startup.host))
    fail(Failure::sys_error(relative_privileged_target(plan.target)));
  plan.envList = envMap.take_entries();
  if (fallback) rewrite_entries(rewriter, plan.envList);
  plan.mode = select_mode(args);
  if (plan.mode != Mode::Where) plan.envList.settle();
  if (plan.mode == Mode::Env) return plan;
  if (plan.target.empty())
    fail(Failure::sys_error("the launch manifest names no target"));
  // Stored strings end in a NUL byte, as rewritten ones do.
  plan.target = place(plan.target);
  if (plan.mode == Mode::Where) return plan;
  if (args.empty()) fail(Failure::invalid_argument("index out of bounds"));
  Array<Bytes> argv(arguments.before.size() + args.size() +
                    arguments.after.size());
  switch (arguments.argv0) {
    case Op::Argv0Invoked:
      argv.push_back(args[0]);
      break;
    case Op::Argv0Word:
      argv.push_back(place(arguments.argv0_word));
      break;
    default:
      argv.push_back(plan.target);
      break;
  }
  for (Bytes flag : arguments.before) argv.push_back(place(flag));
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i]);
  for (Bytes flag : arguments.after) argv.push_back(place(flag));
  plan.argv = moved(argv);
  if (plan.has_chdir) plan.chdir = place(plan.chdir);
  check_exec_strings(plan);
  return plan;
}

void print_plan(const Plan& plan, int fd) {
  if (plan.mode == Mode::Where) {
    write_line(fd, plan.target);
  } else if (plan.mode == Mode::Env) {
    for (Bytes entry : passed_through_entries()) write_line(fd, entry);
    for (size_t i = 0; i < plan.envList.size(); ++i)
      write_line(fd, plan.envList[i]);
  }
}

void run(int argc, char** argv, char** environ) {
  failure_handler = handle_uncaught_exception;
  ProcessInput input;
  input.args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) input.args.push_back(argv[i]);
  input.environ = environ;
  EnvMap envMap;
  const Startup startup = run_startup(input, envMap);
  Plan plan = run_main_sequence(launch_manifest(), startup, envMap, input.args);
  if (plan.mode == Mode::Exec) exec_plan(plan);
  print_plan(plan, STDOUT_FILENO);
  // Leave without unwinding: the process is done and the memory goes back
  // with it.
  exit(0);
}

}  // namespace vostc
