/* The physical limit of a launch through another program: no C library,
   no work, only one execve of a path fixed when it is built, with the
   arguments and environment the process was given. Whatever a launcher
   adds beyond this is its own start-up and its own work. It exits with
   status 127 if the execve fails. */
#ifndef VOSTC_STUB_TARGET
#error "build with -DVOSTC_STUB_TARGET=\"/absolute/path/of/the/target\""
#endif

#if defined(__x86_64__)
#define SYS_EXECVE 59
#define SYS_EXIT_GROUP 231

static long syscall3(long n, long a, long b, long c) {
  long r;
  __asm__ volatile("syscall"
                   : "=a"(r)
                   : "a"(n), "D"(a), "S"(b), "d"(c)
                   : "rcx", "r11", "memory");
  return r;
}

/* The kernel leaves argc at the stack pointer, then argv and envp. */
__asm__(".text\n"
        ".global _start\n"
        ".type _start, @function\n"
        "_start:\n"
        "  xor %ebp, %ebp\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call stub_main\n"
        "  hlt\n");
#elif defined(__aarch64__)
#define SYS_EXECVE 221
#define SYS_EXIT_GROUP 94

static long syscall3(long n, long a, long b, long c) {
  register long x8 __asm__("x8") = n;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  __asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
  return x0;
}

__asm__(".text\n"
        ".global _start\n"
        ".type _start, %function\n"
        "_start:\n"
        "  mov x29, #0\n"
        "  mov x30, #0\n"
        "  mov x0, sp\n"
        "  bl stub_main\n"
        "  brk #0\n");
#else
#error "the stub knows the system calls of x86_64 and aarch64 only"
#endif

__attribute__((used, noreturn)) void stub_main(long* stack) {
  long argc = stack[0];
  char** argv = (char**)(stack + 1);
  char** envp = argv + argc + 1;
  syscall3(SYS_EXECVE, (long)VOSTC_STUB_TARGET, (long)argv, (long)envp);
  for (;;) syscall3(SYS_EXIT_GROUP, 127, 0, 0);
}
