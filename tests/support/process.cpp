/*
 * Runs a program with a chosen argument vector, environment, directory and pre-exec hook, and
 * captures what it writes. run forks after making two anonymous memory files; the child reads
 * stdin from /dev/null and writes stdout and stderr into those files, then runs the hook and
 * execve. The parent waits and reads both files back.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace vostc::testing {

namespace {

std::string read_all(int fd) {
  std::string s;
  // The child shares this file's offset and leaves it at the end of what it wrote, so reading
  // starts by rewinding.
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, n);
  close(fd);
  return s;
}

std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

RunResult relocate(std::vector<std::string> args, std::function<void()> in_child,
                   const std::string& tool) {
  args.insert(args.begin(), tool);
  return run({tool, args, {}, "", std::move(in_child)});
}

RunResult run(const RunSpec& spec) {
  int out = memfd_create("stdout", 0), err = memfd_create("stderr", 0);
  if (out < 0 || err < 0) throw std::runtime_error("memfd_create");
  std::vector<char*> argv = c_strings(spec.argv), envp = c_strings(spec.env);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Exit 125 marks a failed chdir, apart from 127 for a failed execve.
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(125);
    if (spec.in_child) spec.in_child();
    execve(spec.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // Retries whenever waitpid fails, such as when a signal interrupts it.
  while (waitpid(pid, &status, 0) < 0) {
  }
  RunResult r;
  r.out = read_all(out);
  r.err = read_all(err);
  // A child killed by signal 9 yields 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(begin, end - begin));
    // Text ending in a newline gives no empty last line: "a\nb\n" gives a and b, while "a\n\nb"
    // gives a, an empty line and b.
    begin = end + 1;
  }
  return out;
}

}  // namespace vostc::testing
