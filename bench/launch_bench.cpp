// What a launch through vostc costs, next to what it could cost.
//
// Lays out a sample install tree whose target is a trivial static program
// and launches it many times: directly, through vostc, through a minimal C
// launcher that does the same work with no generality (the floor, built on
// glibc and on musl), through a libc-free stub that does nothing but one
// execve (the physical limit), through that stub on musl (the C library's
// start added) and again with the working directory and its own path read,
// through a shell wrapper and through env(1).
// The candidates take turns, one launch each per round, so that drift on a
// shared machine reaches all of them alike; each round in another order,
// so that each follows every other about equally often (a launch right
// after a heavy one pays for part of its teardown). The same is done
// with 40,000 inherited variables, where the launches that exec get more
// rounds than the slow ones. Every table also launches a second copy of
// vostc: how far it comes out from the first is the resolution of that
// table's ratios in that run. Beside wall time it takes the CPU time
// that the kernel charges each launch, the page faults a launcher takes from
// its start to its execve (under ptrace), instruction counts from callgrind
// and peak memory, since wall time alone is too noisy to compare small
// differences on a shared machine.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("launch_bench: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

std::string read_fd(int fd) {
  std::string s;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    s.append(buf, static_cast<std::size_t>(n));
  return s;
}

void copy_file(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot read %s: %s", from.c_str(), std::strerror(errno));
  std::string bytes = read_fd(in);
  close(in);
  unlink(to.c_str());
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0 || write(out, bytes.data(), bytes.size()) !=
                     static_cast<ssize_t>(bytes.size()))
    fail("cannot write %s: %s", to.c_str(), std::strerror(errno));
  close(out);
}

void make_dirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
      fail("cannot create %s: %s", prefix.c_str(), std::strerror(errno));
  }
}

using Env = std::vector<std::string>;

// A program with its argument vector and environment, ready for spawning.
// It moves but does not copy: the prepared vectors point into its strings.
struct Command {
  std::string label;
  std::vector<std::string> args;  // args[0] is the program's path
  const Env* env = nullptr;
  std::vector<char*> argv, envp;

  Command() = default;
  Command(std::string l, std::vector<std::string> a, const Env* e)
      : label(std::move(l)), args(std::move(a)), env(e) {}
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  void prepare() {
    argv.clear();
    envp.clear();
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.data()));
    envp.push_back(nullptr);
  }
};

int dev_null() {
  static int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

// Runs `c` with standard output and error on the given descriptors and
// returns its exit status (128 + signal when it was killed); `cpu_us`, when
// given, receives the CPU time (user and system) the kernel charged it.
int run(Command& c, int out, int err, double* cpu_us = nullptr) {
  if (c.argv.empty()) c.prepare();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, dev_null(), 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid;
  int e = posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(),
                      c.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) fail("cannot run %s: %s", c.argv[0], std::strerror(e));
  int status = 0;
  rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait4: %s", std::strerror(errno));
  if (cpu_us != nullptr)
    *cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Captured {
  int status;
  std::string out, err;
};

Captured capture(Command& c) {
  int out = memfd_create("out", MFD_CLOEXEC), err = memfd_create("err", MFD_CLOEXEC);
  if (out < 0 || err < 0) fail("memfd_create: %s", std::strerror(errno));
  Captured r;
  r.status = run(c, out, err);
  r.out = read_fd(out);
  r.err = read_fd(err);
  close(out);
  close(err);
  return r;
}

Captured capture_ok(Command& c) {
  Captured r = capture(c);
  if (r.status != 0)
    fail("%s exited with status %d:\n%s", c.label.c_str(), r.status, r.err.c_str());
  return r;
}

// One launch, from spawning to reaping: its wall time and the CPU time of
// the process, in microseconds.
struct LaunchTime {
  double wall, cpu;
};

LaunchTime time_launch(Command& c) {
  if (c.argv.empty()) c.prepare();
  timespec t0, t1;
  double cpu = 0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int status = run(c, dev_null(), dev_null(), &cpu);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (status != 0) capture_ok(c);  // reports what went wrong
  return {(t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3, cpu};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median launch time of each command, launched in turns: one of each per
// round, each round in an order drawn anew (from a fixed seed, so that a
// run can be repeated), after a few rounds that are not counted. A launch
// right after a heavy one pays for part of its teardown; in a fixed cycle,
// turned or not, each command would always follow the same one and carry
// its cost. The medians of the CPU times go to `cpu_medians`, when given.
std::vector<double> interleaved_medians(std::vector<Command*> commands,
                                        int rounds,
                                        std::vector<double>* cpu_medians = nullptr) {
  const int warmup = std::max(3, rounds / 50);
  std::vector<std::vector<double>> samples(commands.size()),
      cpu_samples(commands.size());
  for (auto& s : samples) s.reserve(static_cast<std::size_t>(rounds));
  for (auto& s : cpu_samples) s.reserve(static_cast<std::size_t>(rounds));
  std::vector<std::size_t> order(commands.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 draw(20261215);
  for (int r = 0; r < warmup + rounds; ++r) {
    std::shuffle(order.begin(), order.end(), draw);
    for (const std::size_t j : order) {
      const LaunchTime t = time_launch(*commands[j]);
      if (r < warmup) continue;
      samples[j].push_back(t.wall);
      cpu_samples[j].push_back(t.cpu);
    }
  }
  std::vector<double> medians;
  for (auto& s : samples) medians.push_back(median(s));
  if (cpu_medians != nullptr) {
    cpu_medians->clear();
    for (auto& s : cpu_samples) cpu_medians->push_back(median(s));
  }
  return medians;
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The number after `key` in `text`, or -1.
long long number_after(const std::string& text, const char* key) {
  std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  at += std::strlen(key);
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == ':'))
    ++at;
  long long n = 0;
  bool any = false;
  for (; at < text.size(); ++at) {
    if (text[at] == ',') continue;
    if (text[at] < '0' || text[at] > '9') break;
    n = n * 10 + (text[at] - '0');
    any = true;
  }
  return any ? n : -1;
}

// Instructions that `c` executes from its first to its last, under callgrind.
long long instructions(const Command& c, const std::string& work) {
  Command v{c.label, {"/usr/bin/valgrind", "--tool=callgrind",
                      "--callgrind-out-file=" + work + "/callgrind.out"},
            c.env};
  v.args.insert(v.args.end(), c.args.begin(), c.args.end());
  Captured r = capture_ok(v);
  long long n = number_after(r.err, "Collected");
  if (n < 0) fail("no instruction count from callgrind:\n%s", r.err.c_str());
  return n;
}

// Peak resident memory of `c` in KiB as wait4 reports it through
// /usr/bin/time, the largest of a few runs. The kernel counts into that
// figure the pages the process had before its execve, as a forked copy of
// /usr/bin/time, and those are most of it for a small program.
long long peak_rss_kib(const Command& c) {
  Command t{c.label, {"/usr/bin/time", "-v"}, c.env};
  t.args.insert(t.args.end(), c.args.begin(), c.args.end());
  long long peak = -1;
  for (int i = 0; i < 5; ++i) {
    Captured r = capture_ok(t);
    long long kib = number_after(r.err, "Maximum resident set size (kbytes)");
    if (kib < 0) fail("no peak memory from /usr/bin/time:\n%s", r.err.c_str());
    peak = std::max(peak, kib);
  }
  return peak;
}

// Forks a child that asks to be traced, stops itself, then execs `c` with
// its output thrown away; returns its pid.
pid_t start_traced(Command& c) {
  const pid_t pid = fork();
  if (pid < 0) fail("fork: %s", std::strerror(errno));
  if (pid == 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(dev_null(), fd);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    execve(c.argv[0], c.argv.data(), c.envp.data());
    _exit(127);
  }
  return pid;
}

// The peak resident memory of `c`'s own address space in KiB: its VmHWM,
// read while it is stopped under ptrace on its way out, the largest of a
// few runs; -1 where the system allows no tracing. Only the program's own
// pages count, not those of the process it was forked as.
long long own_peak_kib(Command& c) {
  if (c.argv.empty()) c.prepare();
  long long peak = -1;
  for (int i = 0; i < 5; ++i) {
    const pid_t pid = start_traced(c);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) fail("waitpid: %s", std::strerror(errno));
    if (!WIFSTOPPED(status)) return -1;  // no tracing here
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) != 0)
      fail("ptrace: %s", std::strerror(errno));
    long long kib = -1;
    for (int signal = 0;;) {
      ptrace(PTRACE_CONT, pid, nullptr, signal);
      while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid: %s", std::strerror(errno));
      if (!WIFSTOPPED(status)) break;
      signal = WSTOPSIG(status);
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        const std::string path = "/proc/" + std::to_string(pid) + "/status";
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail("cannot read %s: %s", path.c_str(), std::strerror(errno));
        kib = number_after(read_fd(fd), "VmHWM");
        close(fd);
        signal = 0;
      } else if (signal == SIGTRAP) {
        signal = 0;  // the stop that follows a traced execve
      }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      fail("%s failed under ptrace (wait status %d)", c.label.c_str(), status);
    if (kib < 0) fail("no VmHWM for %s", c.label.c_str());
    peak = std::max(peak, kib);
  }
  return peak;
}

// The minor page faults of process `pid` so far (field 10 of its stat).
long long minor_faults(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot read %s: %s", path.c_str(), std::strerror(errno));
  const std::string stat = read_fd(fd);
  close(fd);
  // The command name, in parentheses, may hold spaces: count after it.
  std::size_t at = stat.rfind(')');
  for (int field = 2; field < 10 && at != std::string::npos; ++field)
    at = stat.find(' ', at + 1);
  if (at == std::string::npos) fail("cannot read the faults in %s", path.c_str());
  return std::atoll(stat.c_str() + at + 1);
}

// The page faults a launcher takes from its first instruction to its
// execve of the target: the process's count when the kernel reports the
// launcher's own exec (its image loaded), and again when it enters execve,
// under ptrace; the target never runs. The median of 9 runs; -1 where the
// system allows no tracing.
long long faults_to_execve(Command& c) {
  if (c.argv.empty()) c.prepare();
  std::vector<double> counts;
  for (int i = 0; i < 9; ++i) {
    const pid_t pid = start_traced(c);
    int status = 0;
    auto wait_for = [&] {
      while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid: %s", std::strerror(errno));
    };
    wait_for();
    if (!WIFSTOPPED(status)) return -1;  // no tracing here
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               PTRACE_O_TRACEEXEC | PTRACE_O_TRACESYSGOOD |
                   PTRACE_O_EXITKILL) != 0)
      fail("ptrace: %s", std::strerror(errno));
    long long start = -1, end = -1;
    for (int signal = 0;;) {
      // Past the launcher's own exec, every system call stops it.
      ptrace(start < 0 ? PTRACE_CONT : PTRACE_SYSCALL, pid, nullptr, signal);
      wait_for();
      if (!WIFSTOPPED(status)) break;
      signal = 0;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
        start = minor_faults(pid);
      } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_execve) {
          end = minor_faults(pid);
          kill(pid, SIGKILL);
          do wait_for(); while (!WIFEXITED(status) && !WIFSIGNALED(status));
          break;
        }
      } else if (WSTOPSIG(status) != SIGSTOP) {
        signal = WSTOPSIG(status);
      }
    }
    if (start < 0 || end < 0)
      fail("%s ended before its execve under ptrace", c.label.c_str());
    counts.push_back(static_cast<double>(end - start));
  }
  return static_cast<long long>(median(counts));
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

// The size of a copy of `path` put through strip(1), in bytes: what the
// executable carries besides symbols and debugging information.
long long stripped_size(const std::string& path, const std::string& work,
                        const std::string& name,
                        const char* strip_program = "/usr/bin/strip") {
  static const Env no_env;
  make_dirs(work + "/stripped");
  const std::string copy = work + "/stripped/" + name;
  copy_file(path, copy, 0755);
  Command strip{"strip " + name, {strip_program, copy}, &no_env};
  capture_ok(strip);
  struct stat st;
  if (stat(copy.c_str(), &st) != 0)
    fail("cannot stat %s: %s", copy.c_str(), std::strerror(errno));
  return static_cast<long long>(st.st_size);
}

// The capacity of the manifest region in the executable at `path`: the
// data a launcher carries, which the size target leaves out.
long long region_capacity(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) fail("cannot open %s: %s", path.c_str(), std::strerror(errno));
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  std::fclose(f);
  static const char magic[] = "\177VOSTC-MANIFEST";
  const std::size_t at = bytes.find(std::string(magic, sizeof magic));
  if (at == std::string::npos || at + 24 > bytes.size())
    fail("no manifest region in %s", path.c_str());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 20);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<long long>(b[3]) << 24;
}

struct Tree {
  std::string vostc, vostc_again, rich, floor, floor_musl, stub, musl_stub,
      musl_stub_reads, wrapper, target;
};

// inputs: VOSTC RICH FLOOR MUSL_FLOOR STUB MUSL_STUB MUSL_STUB_READS TARGET
// WRAPPER.
Tree lay_out_tree(const std::string& root, char** inputs) {
  make_dirs(root + "/bin");
  make_dirs(root + "/3/i/vost-ecbbc26e/bin");
  Tree t{root + "/bin/vostc",     root + "/bin/vostc-again",
         root + "/bin/rich",
         root + "/bin/floor",     root + "/bin/floor-musl",
         root + "/bin/stub",      root + "/bin/musl-stub",
         root + "/bin/musl-stub-reads", root + "/bin/wrapper",
         root + "/3/i/vost-ecbbc26e/bin/vostc.exe"};
  copy_file(inputs[0], t.vostc, 0755);
  copy_file(inputs[0], t.vostc_again, 0755);
  copy_file(inputs[1], t.rich, 0755);
  copy_file(inputs[2], t.floor, 0755);
  copy_file(inputs[3], t.floor_musl, 0755);
  copy_file(inputs[4], t.stub, 0755);
  copy_file(inputs[5], t.musl_stub, 0755);
  copy_file(inputs[6], t.musl_stub_reads, 0755);
  copy_file(inputs[7], t.target, 0755);
  copy_file(inputs[8], t.wrapper, 0755);
  // A stub's one path is fixed when it is built: it must be this tree's
  // target, or the stub would launch some other file, or fail.
  for (const std::string* stub : {&t.stub, &t.musl_stub, &t.musl_stub_reads}) {
    int fd = open(stub->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read %s: %s", stub->c_str(), std::strerror(errno));
    const std::string stub_bytes = read_fd(fd);
    close(fd);
    if (stub_bytes.find(t.target + '\0') == std::string::npos)
      fail("the stub %s does not launch %s; build it with "
           "-DVOSTC_STUB_TARGET='\"%s\"'",
           stub->c_str(), t.target.c_str(), t.target.c_str());
  }
  return t;
}

// Every candidate must launch the same program with the same environment
// as vostc, or the comparison means nothing: both floors are checked line
// for line, env(1) gets vostc's own five settings, and the stub's one path
// was checked when the tree was laid out (it passes the environment on as
// it is, which is its point).
struct Candidates {
  Command target, vostc, vostc_again, rich, floor, floor_musl, stub,
      musl_stub, musl_stub_reads, wrapper, env, vostc_env, floor_env,
      floor_musl_env;
};

Candidates candidates(const Tree& t, const Env& env) {
  Candidates c;
  c.target = {"target run directly", {t.target, "bench"}, &env};
  c.vostc = {"vostc", {t.vostc, "bench"}, &env};
  c.vostc_again = {"vostc, second copy", {t.vostc_again, "bench"}, &env};
  c.rich = {"vostc, every operation", {t.rich, "bench"}, &env};
  c.floor = {"C floor, glibc", {t.floor, "bench"}, &env};
  c.floor_musl = {"C floor, musl", {t.floor_musl, "bench"}, &env};
  c.stub = {"libc-free stub", {t.stub, "bench"}, &env};
  c.musl_stub = {"musl stub", {t.musl_stub, "bench"}, &env};
  c.musl_stub_reads = {"musl stub, 2 reads", {t.musl_stub_reads, "bench"},
                       &env};
  c.wrapper = {"sh wrapper", {t.wrapper, "bench"}, &env};
  c.vostc_env = {"vostc ----env", {t.vostc, "----env"}, &env};
  c.floor_env = {"C floor, glibc ----env", {t.floor, "----env"}, &env};
  c.floor_musl_env = {"C floor, musl ----env", {t.floor_musl, "----env"}, &env};

  Command vostc_where{"vostc ----where", {t.vostc, "----where"}, &env};
  std::string where = capture_ok(vostc_where).out;
  if (where != t.target + "\n")
    fail("vostc ----where printed %s, not %s", where.c_str(), t.target.c_str());
  Command again_where{"vostc again ----where", {t.vostc_again, "----where"},
                      &env};
  if (capture_ok(again_where).out != where)
    fail("the second copy of vostc launches another program");
  Command rich_where{"rich ----where", {t.rich, "----where"}, &env};
  if (capture_ok(rich_where).out != where)
    fail("the launcher with every operation launches another program");
  std::string listed = capture_ok(c.vostc_env).out;
  for (Command* floor : {&c.floor, &c.floor_musl}) {
    Command floor_where{floor->label, {floor->args[0], "----where"}, &env};
    Command floor_env{floor->label, {floor->args[0], "----env"}, &env};
    if (capture_ok(floor_where).out != where)
      fail("the %s launches another program than vostc", floor->label.c_str());
    if (sorted_lines(capture_ok(floor_env).out) != sorted_lines(listed))
      fail("the %s builds another environment than vostc", floor->label.c_str());
  }

  static const char* const names[] = {"CAML_LD_LIBRARY_PATH=", "OCAMLPATH=",
                                      "MAN_PATH=", "PATH=", "SHELL="};
  c.env = {"env", {"/usr/bin/env"}, &env};
  for (const std::string& line : sorted_lines(listed))
    for (const char* name : names)
      if (line.compare(0, std::strlen(name), name) == 0) c.env.args.push_back(line);
  if (c.env.args.size() != 6) fail("vostc ----env lacks one of the settings");
  c.env.args.push_back(t.target);
  c.env.args.push_back("bench");
  return c;
}

// Medians, the time each candidate adds to the first (the target run
// directly), and that added time over the musl floor's and over the
// stub's; `sizes`, when given, adds a column.
void print_launch_table(const std::vector<Command*>& commands,
                        const std::vector<double>& medians, std::size_t musl,
                        std::size_t stub,
                        const std::vector<std::string>& sizes = {}) {
  std::printf("  %-22s %11s %11s %11s %11s", "candidate", "median us",
              "added us", "added/musl", "added/stub");
  if (!sizes.empty()) std::printf(" %15s", "stripped bytes");
  std::printf("\n");
  const double base = medians[0], musl_added = medians[musl] - base,
               stub_added = medians[stub] - base;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::printf("  %-22s %11.1f", commands[i]->label.c_str(), medians[i]);
    const double added = medians[i] - base;
    if (i == 0)
      std::printf(" %11s %11s %11s", "-", "-", "-");
    else
      std::printf(" %11.1f %10.2fx %10.2fx", added, added / musl_added,
                  added / stub_added);
    if (!sizes.empty()) std::printf(" %15s", sizes[i].c_str());
    std::printf("\n");
  }
}

// How far apart the same launcher under two names comes out, in wall and
// CPU time (candidates `first` and `second`, the target first): the
// resolution of the table's ratios in this run.
void print_resolution(const std::vector<double>& wall,
                      const std::vector<double>& cpu, std::size_t first,
                      std::size_t second) {
  auto ratio = [&](const std::vector<double>& t) {
    return (t[second] - t[0]) / (t[first] - t[0]);
  };
  std::printf("  resolution: vostc's second copy added / vostc added: %.2fx, "
              "in CPU time %.2fx (the same launcher twice: a ratio this near "
              "1.00x is noise)\n",
              ratio(wall), ratio(cpu));
}

Env small_env() {
  return {"HOME=/home/bench", "PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm"};
}

Env big_env(int extra) {
  Env env = small_env();
  char entry[64];
  for (int i = 0; i < extra; ++i) {
    std::snprintf(entry, sizeof entry, "BENCH_%05d=/opt/bench/lib/%05d", i, i);
    env.push_back(entry);
  }
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 11 || argc > 14)
    fail("usage: launch_bench VOSTC RICH FLOOR MUSL_FLOOR STUB MUSL_STUB "
         "MUSL_STUB_READS TARGET WRAPPER WORKDIR [ROUNDS [BIG_ROUNDS "
         "[WINDOWS_LAUNCHER]]]");
  // Absolute, since the launcher prints absolute paths to compare against.
  make_dirs(argv[10]);
  char* absolute = realpath(argv[10], nullptr);
  if (absolute == nullptr) fail("no directory %s", argv[10]);
  const std::string work = absolute;
  std::free(absolute);
  const int rounds = argc > 11 ? std::atoi(argv[11]) : 2000;
  const int big_rounds = argc > 12 ? std::atoi(argv[12]) : 400;
  // vostc.exe, whose size is measured where it was built.
  const std::string windows_launcher = argc > 13 ? argv[13] : "";
  const int big = 40000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const Tree tree = lay_out_tree(work + "/R", argv + 1);
  std::printf("Install tree: %s/R (launcher R/bin/vostc, target "
              "R/3/i/vost-ecbbc26e/bin/vostc.exe)\n"
              "Every launch: spawn, exec, exit and reap, stdout to /dev/null; "
              "every candidate but the target gets one argument.\n"
              "added/musl and added/stub: the time a candidate adds to the "
              "target's, over the time the musl floor or the stub adds.\n\n",
              work.c_str());

  const long long vostc_bytes = stripped_size(tree.vostc, work, "vostc");
  auto size_text = [](long long bytes) { return std::to_string(bytes); };
  const std::vector<std::string> sizes = {
      size_text(stripped_size(tree.target, work, "target")),
      size_text(vostc_bytes),
      size_text(stripped_size(tree.rich, work, "rich")),
      size_text(stripped_size(tree.floor, work, "floor")),
      size_text(stripped_size(tree.floor_musl, work, "floor-musl")),
      size_text(stripped_size(tree.stub, work, "stub")),
      size_text(stripped_size(tree.musl_stub, work, "musl-stub")),
      size_text(stripped_size(tree.musl_stub_reads, work, "musl-stub-reads")),
      "script",
      size_text(stripped_size("/usr/bin/env", work, "env")) + " dyn",
      size_text(vostc_bytes)};

  const Env small = small_env();
  Candidates s = candidates(tree, small);
  std::vector<Command*> launches = {&s.target,    &s.vostc,     &s.rich,
                                    &s.floor,     &s.floor_musl, &s.stub,
                                    &s.musl_stub, &s.musl_stub_reads,
                                    &s.wrapper,   &s.env,
                                    &s.vostc_again};
  std::printf("Launch time, %zu inherited variables, %d rounds of one launch "
              "each (medians):\n", small.size(), rounds);
  std::vector<double> cpu;
  std::vector<double> m = interleaved_medians(launches, rounds, &cpu);
  print_launch_table(launches, m, 4, 5, sizes);
  std::printf("  (stripped: a copy put through strip(1); env is linked "
              "dynamically, its libraries not counted)\n");
  const double vostc_added = m[1] - m[0], rich_added = m[2] - m[0],
               floor_added = m[3] - m[0], musl_added = m[4] - m[0],
               stub_added = m[5] - m[0], wrapper_added = m[8] - m[0];
  const double to_musl = vostc_added / musl_added,
               to_stub = vostc_added / stub_added,
               below_wrapper = wrapper_added / vostc_added;
  std::printf("  vostc added / musl floor added: %.2fx (target <= 1.10x: %s)\n",
              to_musl, verdict(to_musl <= 1.10));
  const double cpu_to_stub = (cpu[1] - cpu[0]) / (cpu[5] - cpu[0]);
  std::printf("  vostc added / stub added: %.2fx (target <= 1.20x: %s)\n",
              to_stub, verdict(to_stub <= 1.20));
  std::printf("  CPU time (medians): target %.1f us, vostc %.1f us, stub %.1f us, "
              "musl floor %.1f us; vostc added / stub added: %.2fx, "
              "/ musl floor added: %.2fx\n",
              cpu[0], cpu[1], cpu[5], cpu[4], cpu_to_stub,
              (cpu[1] - cpu[0]) / (cpu[4] - cpu[0]));
  // What vostc adds beyond the stub, split: the C library's start (the
  // musl stub), the two reads every launch makes (the musl stub that
  // reads), and the rest, which is vostc's own.
  auto split = [](const std::vector<double>& t) {
    std::printf("C library's start %.1f us, working directory and own path "
                "%.1f us, the rest %.1f us",
                t[6] - t[5], t[7] - t[6], t[1] - t[7]);
  };
  std::printf("  vostc added beyond the stub, in wall time: ");
  split(m);
  std::printf("; in CPU time: ");
  split(cpu);
  std::printf("\n");
  print_resolution(m, cpu, 1, launches.size() - 1);
  std::printf("  vostc added / glibc floor added: %.2fx\n",
              vostc_added / floor_added);
  std::printf("  every operation added / the default manifest's added: %.2fx\n",
              rich_added / vostc_added);
  std::printf("  sh wrapper added / vostc added: %.1fx (target >= 5x: %s)\n",
              below_wrapper, verdict(below_wrapper >= 5));
  const long long region = region_capacity(tree.vostc);
  const long long code = vostc_bytes - region;
  std::printf("  stripped vostc: %lld bytes, of which its manifest region %lld; "
              "without it %lld bytes, %.1f KiB (target <= 64 KiB: %s)\n",
              vostc_bytes, region, code, code / 1024.0, verdict(code <= 65536));
  if (windows_launcher.empty() || access(windows_launcher.c_str(), R_OK) != 0) {
    std::printf("  stripped vostc.exe: not measured, no Windows launcher built "
                "(scripts/bench builds one where mingw-w64 is installed)\n");
  } else {
    const long long exe_bytes = stripped_size(
        windows_launcher, work, "vostc.exe", "/usr/bin/x86_64-w64-mingw32-strip");
    const long long exe_code = exe_bytes - region_capacity(windows_launcher);
    std::printf("  stripped vostc.exe: %lld bytes; without its manifest region "
                "%lld bytes, %.1f KiB (target <= 64 KiB: %s)\n",
                exe_bytes, exe_code, exe_code / 1024.0,
                verdict(exe_code <= 65536));
  }
  Command vostc_faults{"vostc", {tree.vostc, "bench"}, &small};
  Command stub_faults{"libc-free stub", {tree.stub, "bench"}, &small};
  Command musl_faults{"C floor, musl", {tree.floor_musl, "bench"}, &small};
  const long long vf = faults_to_execve(vostc_faults),
                  sf = faults_to_execve(stub_faults),
                  mf = faults_to_execve(musl_faults);
  if (vf < 0 || sf < 0 || mf < 0)
    std::printf("  page faults from start to execve: not measured, this system "
                "allows no ptrace\n\n");
  else
    std::printf("  page faults from start to execve (medians of 9): vostc %lld, "
                "stub %lld, musl floor %lld (target vostc <= stub + 2: %s)\n\n",
                vf, sf, mf, verdict(vf <= sf + 2));

  const Env large = big_env(big);
  Candidates l = candidates(tree, large);
  // The launches that exec, many rounds; the sh wrapper, a hundred times
  // slower, and the ----env runs, which are compared only among
  // themselves, in fewer rounds of their own, so that the launches that
  // the targets are about get the rounds they need.
  const int slow_rounds = std::max(10, big_rounds / 8);
  std::vector<Command*> big_launches = {&l.target, &l.vostc, &l.floor,
                                        &l.floor_musl, &l.stub, &l.env,
                                        &l.vostc_again};
  std::vector<Command*> slow_launches = {&l.target, &l.wrapper, &l.vostc_env,
                                         &l.floor_env, &l.floor_musl_env};
  std::printf("Launch time, %zu inherited variables, %d rounds (medians; the "
              "sh wrapper and the ----env runs in %d rounds of their own, "
              "----env printing to /dev/null):\n",
              large.size(), big_rounds, slow_rounds);
  std::vector<double> big_cpu;
  std::vector<double> b = interleaved_medians(big_launches, big_rounds, &big_cpu);
  std::vector<double> slow = interleaved_medians(slow_launches, slow_rounds);
  print_launch_table(big_launches, b, 3, 4);
  const double slow_added = slow[1] - slow[0];
  std::printf("  %-22s %11.1f %11.1f %10.2fx %10.2fx\n",
              l.wrapper.label.c_str(), slow[1], slow_added,
              slow_added / (b[3] - b[0]), slow_added / (b[4] - b[0]));
  for (std::size_t i = 2; i < slow.size(); ++i)
    std::printf("  %-22s %11.1f\n", slow_launches[i]->label.c_str(), slow[i]);
  const double exec_ratio = (b[1] - b[0]) / (b[3] - b[0]),
               env_ratio = slow[2] / slow[4];
  std::printf("  exec mode, vostc added / musl floor added: %.2fx (target <= "
              "1.10x: %s); in CPU time %.2fx\n", exec_ratio,
              verdict(exec_ratio <= 1.10),
              (big_cpu[1] - big_cpu[0]) / (big_cpu[3] - big_cpu[0]));
  print_resolution(b, big_cpu, 1, big_launches.size() - 1);
  std::printf("  ----env, vostc / musl floor: %.2fx (target <= 1.20x: %s)\n",
              env_ratio, verdict(env_ratio <= 1.20));
  std::printf("  over the glibc floor: exec mode %.2fx, ----env %.2fx\n\n",
              (b[1] - b[0]) / (b[2] - b[0]), slow[2] / slow[3]);

  std::printf("Instructions under callgrind (deterministic):\n");
  Command vostc_where{"vostc ----where", {tree.vostc, "----where"}, &small};
  Command floor_where{"C floor, glibc ----where", {tree.floor, "----where"}, &small};
  Command musl_where{"C floor, musl ----where", {tree.floor_musl, "----where"}, &small};
  Command target_alone{"target run directly", {tree.target}, &small};
  Command rich_where{"vostc, every operation ----where", {tree.rich, "----where"},
                     &small};
  const long long ri = instructions(rich_where, work);
  const long long vi = instructions(vostc_where, work),
                  fi = instructions(floor_where, work),
                  mi = instructions(musl_where, work),
                  ti = instructions(target_alone, work);
  std::printf("  %-42s %12lld   (target <= 15,000: %s)\n",
              "vostc ----where, 3 variables", vi, verdict(vi <= 15000));
  std::printf("  %-42s %12lld\n", "vostc, every operation, ----where", ri);
  std::printf("  %-42s %12lld\n", "C floor, glibc ----where, 3 variables", fi);
  std::printf("  %-42s %12lld\n", "C floor, musl ----where, 3 variables", mi);
  std::printf("  %-42s %12lld   (static glibc startup alone)\n",
              "target run directly, 3 variables", ti);
  // Linear growth shows as four times the work for four times the
  // variables, past the fixed cost of a run.
  const Env quarter = big_env(big / 4);
  struct Growth {
    const Command* where;
    long long three, quarter, whole;
  } growth[] = {{&vostc_where, vi, 0, 0}, {&floor_where, fi, 0, 0},
                {&musl_where, mi, 0, 0}};
  for (Growth& g : growth) {
    Command q{g.where->label, g.where->args, &quarter};
    Command w{g.where->label, g.where->args, &large};
    g.quarter = instructions(q, work);
    g.whole = instructions(w, work);
  }
  for (const Growth& g : growth)
    std::printf("  %-42s %12lld\n",
                (g.where->label + ", 10,003 variables").c_str(), g.quarter);
  for (const Growth& g : growth)
    std::printf("  %-42s %12lld\n",
                (g.where->label + ", 40,003 variables").c_str(), g.whole);
  auto per_variable = [&](const Growth& g) {
    return static_cast<double>(g.whole - g.three) / big;
  };
  auto ratio = [](const Growth& g) {
    return static_cast<double>(g.whole - g.three) /
           static_cast<double>(g.quarter - g.three);
  };
  std::printf("  instructions per inherited variable at 40,003: vostc %.0f, "
              "glibc floor %.0f, musl floor %.0f\n",
              per_variable(growth[0]), per_variable(growth[1]),
              per_variable(growth[2]));
  std::printf("  growth of that work from 10,003 to 40,003 variables: vostc "
              "%.2fx, glibc floor %.2fx, musl floor %.2fx (linear: 4x)\n\n",
              ratio(growth[0]), ratio(growth[1]), ratio(growth[2]));

  std::printf("Peak resident memory, 3 variables, largest of 5 runs (KiB):\n"
              "  %-42s %14s %8s\n", "", "/usr/bin/time", "own");
  struct Peak {
    Command* command;
    long long time, own;
  } peaks[] = {{&vostc_where, 0, 0}, {&floor_where, 0, 0},
               {&musl_where, 0, 0}, {&target_alone, 0, 0}};
  for (Peak& p : peaks) {
    p.time = peak_rss_kib(*p.command);
    p.own = own_peak_kib(*p.command);
  }
  for (const Peak& p : peaks) {
    std::printf("  %-42s %14lld", p.command->label.c_str(), p.time);
    if (p.own < 0)
      std::printf(" %8s\n", "-");
    else
      std::printf(" %8lld\n", p.own);
  }
  std::printf("  (/usr/bin/time: wait4's figure, which counts the forked copy "
              "of /usr/bin/time that each was before its execve;\n"
              "   own: the process's own VmHWM, read at its exit under ptrace)\n");
  const long long vr = peaks[0].own;
  if (vr < 0)
    std::printf("  vostc own peak: not measured, this system allows no "
                "ptrace (target <= 80 KiB: not checked)\n");
  else
    std::printf("  vostc own peak: %lld KiB (target <= 80 KiB: %s)\n", vr,
                verdict(vr <= 80));
  return 0;
}
