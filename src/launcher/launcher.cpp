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
  std::string exe_path = discover_exe_path(
      input.args.empty() ? std::string_view() : input.args[0], input.path_var,
      input.secure);
  const HostKind host = native_host();
  std::string cwd = read_start_cwd();
  EnvMap map = seedEnvMap(input.environ, input.secure);
  std::string cur = resolve_path(exe_path, cwd, host);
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

Plan run_main_sequence(const LaunchManifest& manifest, Startup& startup,
                       std::vector<std::string_view> args,
                       StringArena& arena) {
  Plan plan;
  plan.envList = expandEnv(startup.envMap, manifest.envSettings, arena);
  plan.envList =
      expandFallbackEnv(manifest.placeholderPrefix, std::move(plan.envList),
                        startup.curExecutable, startup.host, arena);
  plan.mode = select_mode(args, manifest);
  if (plan.mode == Mode::Env) return plan;
  plan.target = arena.keep(expandFallback(manifest.placeholderPrefix,
                                          startup.curExecutable, startup.host)(
      manifest.targetTemplate));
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

void run(int argc, char** argv, char** environ) {
  ProcessInput input;
  input.args.assign(argv, argv + argc);
  input.environ = environ;
  input.path_var = std::getenv("PATH");
  input.secure = process_is_secure();
  Startup startup = run_startup(input);
  StringArena arena;
  Plan plan = run_main_sequence(launch_manifest(), startup,
                                std::move(input.args), arena);
  if (plan.mode == Mode::Exec) exec_plan(plan);
  print_plan(plan, STDOUT_FILENO);
  do_at_exit();
  // Leave without unwinding: the process is done and the memory goes back
  // with it.
  std::exit(0);
}

}  // namespace vostc
