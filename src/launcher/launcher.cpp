#include "launcher/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "env/fallback.h"
#include "launcher/failure.h"
#include "launcher/fatal_report.h"
#include "launcher/output.h"
#include "paths/self_location.h"

namespace vostc {

Startup run_startup(const ProcessInput& input) {
  return run_startup(input,
                     discover_exe_path(input.args.empty() ? std::string_view()
                                                          : input.args[0],
                                       input.path_var, input.secure));
}

Startup run_startup(const ProcessInput& input, std::string exe_path,
                    bool exe_path_resolved) {
  const HostKind host = native_host();
  std::string cwd = read_start_cwd();
  EnvMap map = seedEnvMap(input.environ, input.secure);
  std::string cur = exe_path_resolved
                        ? resolve_resolved_path(exe_path, cwd, host)
                        : resolve_path(exe_path, cwd, host);
  return Startup{host, std::move(cwd), std::move(map), std::move(cur)};
}

Mode select_mode(const std::vector<std::string_view>& args,
                 const LaunchManifest& manifest) {
  if (args.size() == 2 && args[1] == manifest.whereOption) return Mode::Where;
  if (args.size() == 2 && args[1] == manifest.envOption) return Mode::Env;
  return Mode::Exec;
}

namespace {

bool has_nul(std::string_view s) {
  return std::memchr(s.data(), '\0', s.size()) != nullptr;
}

void check_exec_strings(const Plan& plan) {
  if (has_nul(plan.target))
    throw Failure::unix_error(ENOENT, "execve", plan.target);
  for (std::string_view arg : plan.argv)
    if (has_nul(arg)) throw Failure::unix_error(EINVAL, "execve", arg);
  for (std::string_view entry : plan.envList)
    if (has_nul(entry)) throw Failure::unix_error(EINVAL, "execve", entry);
}

}  // namespace

EnvEntries target_environment(const LaunchManifest& manifest,
                              Startup& startup,
                              const FallbackRewriter& rewriter,
                              StringArena& arena) {
  apply_settings(startup.envMap, manifest.envSettings, arena);
  EnvEntries env = startup.envMap.take_entries();
  rewrite_entries(rewriter, env, arena);
  return env;
}

Plan run_main_sequence(const LaunchManifest& manifest, Startup& startup,
                       std::vector<std::string_view> args,
                       StringArena& arena) {
  // One rewriter serves the environment and the target: what it is built
  // from does not change during a run.
  const FallbackRewriter rewriter = expandFallback(
      manifest.placeholderPrefix, startup.curExecutable, startup.host);
  Plan plan;
  plan.envList = target_environment(manifest, startup, rewriter, arena).views();
  plan.mode = select_mode(args, manifest);
  if (plan.mode == Mode::Env) return plan;
  plan.target = arena.copy(rewriter(manifest.targetTemplate));
  if (plan.mode == Mode::Where) return plan;
  if (args.empty()) throw Failure::invalid_argument("index out of bounds");
  plan.argv = std::move(args);
  plan.argv[0] = plan.target;
  check_exec_strings(plan);
  return plan;
}

void print_plan(const Plan& plan, int fd) {
  if (plan.mode == Mode::Where) {
    write_line(fd, plan.target);
  } else if (plan.mode == Mode::Env) {
    for (std::string_view entry : plan.envList) write_line(fd, entry);
  }
}

void exec_plan(const Plan& plan) {
  // Every view points at NUL-terminated storage (see Plan), so the vectors
  // can hand the system the strings where they already are.
  std::vector<char*> argv, envp;
  argv.reserve(plan.argv.size() + 1);
  envp.reserve(plan.envList.size() + 1);
  for (std::string_view arg : plan.argv)
    argv.push_back(const_cast<char*>(arg.data()));
  argv.push_back(nullptr);
  for (std::string_view entry : plan.envList)
    envp.push_back(const_cast<char*>(entry.data()));
  envp.push_back(nullptr);
  execve(plan.target.data(), argv.data(), envp.data());
  uerror("execve", plan.target);
}

namespace {

// Exec mode for the process itself: exec_plan's checks and call, on the
// system's own argument vector and on the environment as it was built.
[[noreturn]] void exec_target(const std::string& target, int argc,
                              char** argv, EnvEntries& env) {
  if (argc == 0) throw Failure::invalid_argument("index out of bounds");
  if (has_nul(target)) throw Failure::unix_error(ENOENT, "execve", target);
  // The arguments came from the system as C strings and hold no NUL byte.
  if (!env.with_nul.empty())
    for (std::size_t i = 0; i < env.size(); ++i)
      if (has_nul(env[i])) throw Failure::unix_error(EINVAL, "execve", env[i]);
  argv[0] = const_cast<char*>(target.c_str());
  env.entries.push_back(nullptr);
  execve(target.c_str(), argv, const_cast<char* const*>(env.entries.data()));
  uerror("execve", target);
}

}  // namespace

void run(int argc, char** argv, char** environ) {
  ProcessInput input;
  input.args.assign(argv, argv + argc);
  input.environ = environ;
  input.secure = process_is_secure();
  // PATH is looked up only where the platform keeps no record of the
  // executable: a large environment is then scanned once, by the seeding.
  // Nothing changes the environment before, so it is still the PATH that
  // the process started with.
  std::string exe_path;
  int error = 0;
  const bool recorded = platform_exe_path(exe_path, error);
  if (!recorded) {
    input.path_var = std::getenv("PATH");
    exe_path = discover_exe_path(argc > 0 ? argv[0] : "", input.path_var,
                                 input.secure);
  }
  Startup startup = run_startup(input, std::move(exe_path),
                                recorded && kPlatformExePathIsResolved);
  // The main sequence of run_main_sequence, with the environment kept as
  // the array of C strings that execve takes: nothing is copied or viewed
  // per entry, which is what a large environment costs.
  const LaunchManifest& manifest = launch_manifest();
  StringArena arena;
  const FallbackRewriter rewriter = expandFallback(
      manifest.placeholderPrefix, startup.curExecutable, startup.host);
  EnvEntries env = target_environment(manifest, startup, rewriter, arena);
  const Mode mode = select_mode(input.args, manifest);
  if (mode == Mode::Env) {
    for (std::size_t i = 0; i < env.size(); ++i)
      write_line(STDOUT_FILENO, env[i]);
  } else {
    const std::string target = rewriter(manifest.targetTemplate);
    if (mode == Mode::Exec) exec_target(target, argc, argv, env);
    write_line(STDOUT_FILENO, target);
  }
  do_at_exit();
  // Leave without unwinding: the process is done and the memory goes back
  // with it.
  std::exit(0);
}

}  // namespace vostc
