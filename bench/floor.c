/* The practical floor of a launch: the launcher's work for its one
   compiled-in configuration, written in C with no generality at all. It
   reads the working directory and its own location, copies the environment
   with the six settings applied, rewrites every placeholder run and calls
   execve; "----where" and "----env" print instead, as the launcher does.
   Like the launcher, it builds the environment in every mode. */
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

extern char** environ;

#define RUN                                                                  \
  "__________________________________________________________________________" \
  "____________"
#define RUN_LEN 86
#define PKG "/i/vost-ecbbc26e"

static char root[4200];
static size_t root_len;

static void die(const char* what) {
  write(2, what, strlen(what));
  write(2, "\n", 1);
  _exit(2);
}

static void* alloc(size_t n) {
  void* p = malloc(n);
  if (p == NULL) die("out of memory");
  return p;
}

/* The first run of RUN_LEN '_' in s[0, len), or NULL. */
static const char* find_run(const char* s, size_t len) {
  size_t run = 0;
  if (len < RUN_LEN) return NULL;
  for (size_t i = 0; i < len; ++i) {
    run = s[i] == '_' ? run + 1 : 0;
    if (run == RUN_LEN) return s + i + 1 - RUN_LEN;
  }
  return NULL;
}

/* Appends s[0, len) to out with every run replaced by the root; returns the
   end of what it wrote. */
static char* put_rewritten(char* out, const char* s, size_t len) {
  const char* end = s + len;
  for (const char* run; (run = find_run(s, (size_t)(end - s))) != NULL;) {
    memcpy(out, s, (size_t)(run - s));
    out += run - s;
    memcpy(out, root, root_len);
    out += root_len;
    s = run + RUN_LEN;
  }
  memcpy(out, s, (size_t)(end - s));
  return out + (end - s);
}

/* The room that put_rewritten needs for len bytes at most. */
static size_t rewritten_size(size_t len) {
  return len + (len / RUN_LEN) * root_len + 1;
}

/* NAME=<prefix><inherited value><suffix>, rewritten. */
static char* setting(const char* name_eq, const char* prefix,
                     const char* inherited, const char* suffix) {
  size_t n = strlen(name_eq), p = strlen(prefix), i = strlen(inherited),
         s = strlen(suffix);
  char* entry = alloc(n + rewritten_size(p + i + s));
  memcpy(entry, name_eq, n);
  char* out = put_rewritten(entry + n, prefix, p);
  out = put_rewritten(out, inherited, i);
  out = put_rewritten(out, suffix, s);
  *out = '\0';
  return entry;
}

static int has_name(const char* entry, const char* name_eq, size_t n) {
  return memcmp(entry, name_eq, n) == 0;
}

int main(int argc, char** argv) {
  static char cwd[4096], self[1024];
  if (getcwd(cwd, sizeof cwd) == NULL) die("getcwd");
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n < 0) die("readlink");
  /* The root is R/3 for a launcher at R/bin/name. */
  while (n > 0 && self[n - 1] != '/') --n;
  while (n > 1 && self[n - 1] == '/') --n;
  while (n > 0 && self[n - 1] != '/') --n;
  memcpy(root, self, (size_t)n);
  memcpy(root + n, "3", 2);
  root_len = (size_t)n + 1;

  const char *caml = "", *ocaml = "", *man = "", *path = "";
  size_t count = 0;
  for (char** e = environ; *e != NULL; ++e) ++count;
  char** envp = alloc((count + 6) * sizeof *envp);
  size_t k = 0;
  for (char** e = environ; *e != NULL; ++e) {
    const char* entry = *e;
    if (has_name(entry, "CAML_LD_LIBRARY_PATH=", 21)) { caml = entry + 21; continue; }
    if (has_name(entry, "OCAMLPATH=", 10)) { ocaml = entry + 10; continue; }
    if (has_name(entry, "MAN_PATH=", 9)) { man = entry + 9; continue; }
    if (has_name(entry, "PATH=", 5)) { path = entry + 5; continue; }
    if (has_name(entry, "SHELL=", 6)) continue;
    size_t len = strlen(entry);
    if (find_run(entry, len) != NULL) {
      char* copy = alloc(rewritten_size(len));
      *put_rewritten(copy, entry, len) = '\0';
      entry = copy;
    }
    envp[k++] = (char*)entry;
  }
  envp[k++] = setting("CAML_LD_LIBRARY_PATH=",
                      RUN PKG "/stublibs:" RUN PKG "/lib/stublibs:", caml, "");
  envp[k++] = setting("OCAMLPATH=", RUN PKG "/lib:", ocaml, "");
  envp[k++] = setting("MAN_PATH=", RUN PKG "/man:", man, "");
  envp[k++] = setting("PATH=", RUN PKG "/bin:", path,
                      ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
  envp[k++] = (char*)"SHELL=env -i /bin/bash --norc --noprofile";
  envp[k] = NULL;
  const char* target_template = RUN PKG "/bin/vostc.exe";
  char* target = alloc(rewritten_size(strlen(target_template)));
  *put_rewritten(target, target_template, strlen(target_template)) = '\0';

  if (argc == 2 && strcmp(argv[1], "----where") == 0) {
    struct iovec line[2] = {{target, strlen(target)}, {"\n", 1}};
    if (writev(1, line, 2) < 0) die("write");
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "----env") == 0) {
    for (size_t i = 0; i < k; ++i) {
      struct iovec line[2] = {{envp[i], strlen(envp[i])}, {"\n", 1}};
      if (writev(1, line, 2) < 0) die("write");
    }
    return 0;
  }
  if (argc == 0) die("no argument 0");
  argv[0] = target;
  execve(target, argv, envp);
  die("execve");
}
