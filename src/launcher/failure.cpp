/*
 * Builds launcher failures and renders them as one line of text. An errno value is named through
 * error_table: unix_error_of_code turns the number into a table position or the unlisted code, and
 * the Failure factories store that code with the call name and argument, or store a message.
 * to_string writes each kind in its fixed form and passes every string field through escaped
 * inside double quotes, so arbitrary bytes come out as printable ASCII. uerror reads errno at the
 * moment it runs, so it must follow the failed call before anything else can change errno.
 */
#include "launcher/failure.h"

#include <cerrno>
#include <cstring>

namespace vostc {

// Each entry takes its printed name and its matched number from the same token, and table order
// decides which name wins when two constants share a number.
#define VOSTC_ERR(name) ErrorName{#name, name}
const std::array<ErrorName, 68> error_table = {{
    VOSTC_ERR(E2BIG),           VOSTC_ERR(EACCES),       VOSTC_ERR(EAGAIN),
    VOSTC_ERR(EBADF),           VOSTC_ERR(EBUSY),        VOSTC_ERR(ECHILD),
    VOSTC_ERR(EDEADLK),         VOSTC_ERR(EDOM),         VOSTC_ERR(EEXIST),
    VOSTC_ERR(EFAULT),          VOSTC_ERR(EFBIG),        VOSTC_ERR(EINTR),
    VOSTC_ERR(EINVAL),          VOSTC_ERR(EIO),          VOSTC_ERR(EISDIR),
    VOSTC_ERR(EMFILE),          VOSTC_ERR(EMLINK),       VOSTC_ERR(ENAMETOOLONG),
    VOSTC_ERR(ENFILE),          VOSTC_ERR(ENODEV),       VOSTC_ERR(ENOENT),
    VOSTC_ERR(ENOEXEC),         VOSTC_ERR(ENOLCK),       VOSTC_ERR(ENOMEM),
    VOSTC_ERR(ENOSPC),          VOSTC_ERR(ENOSYS),       VOSTC_ERR(ENOTDIR),
    VOSTC_ERR(ENOTEMPTY),       VOSTC_ERR(ENOTTY),       VOSTC_ERR(ENXIO),
    VOSTC_ERR(EPERM),           VOSTC_ERR(EPIPE),        VOSTC_ERR(ERANGE),
    VOSTC_ERR(EROFS),           VOSTC_ERR(ESPIPE),       VOSTC_ERR(ESRCH),
    VOSTC_ERR(EXDEV),           VOSTC_ERR(EWOULDBLOCK),  VOSTC_ERR(EINPROGRESS),
    VOSTC_ERR(EALREADY),        VOSTC_ERR(ENOTSOCK),     VOSTC_ERR(EDESTADDRREQ),
    VOSTC_ERR(EMSGSIZE),        VOSTC_ERR(EPROTOTYPE),   VOSTC_ERR(ENOPROTOOPT),
    VOSTC_ERR(EPROTONOSUPPORT), VOSTC_ERR(ESOCKTNOSUPPORT), VOSTC_ERR(EOPNOTSUPP),
    VOSTC_ERR(EPFNOSUPPORT),    VOSTC_ERR(EAFNOSUPPORT), VOSTC_ERR(EADDRINUSE),
    VOSTC_ERR(EADDRNOTAVAIL),   VOSTC_ERR(ENETDOWN),     VOSTC_ERR(ENETUNREACH),
    VOSTC_ERR(ENETRESET),       VOSTC_ERR(ECONNABORTED), VOSTC_ERR(ECONNRESET),
    VOSTC_ERR(ENOBUFS),         VOSTC_ERR(EISCONN),      VOSTC_ERR(ENOTCONN),
    VOSTC_ERR(ESHUTDOWN),       VOSTC_ERR(ETOOMANYREFS), VOSTC_ERR(ETIMEDOUT),
    VOSTC_ERR(ECONNREFUSED),    VOSTC_ERR(EHOSTDOWN),    VOSTC_ERR(EHOSTUNREACH),
    VOSTC_ERR(ELOOP),           VOSTC_ERR(EOVERFLOW),
}};
#undef VOSTC_ERR

ErrorCode unix_error_of_code(int number) {
  // Where the platform gives ENOTSUP a value of its own, that value is reported as EOPNOTSUPP
  // (index 47); where the two are equal the test is false and nothing changes.
  if (ENOTSUP != EOPNOTSUPP && number == ENOTSUP) number = EOPNOTSUPP;
  // Linear search where the first match wins. Where EWOULDBLOCK equals EAGAIN the search stops at
  // EAGAIN, index 2, so entry 37 is never returned.
  for (size_t i = 0; i < error_table.size(); ++i)
    if (error_table[i].number == number) return {static_cast<int>(i), number};
  // Unlisted numbers, including 0 and negatives, keep their raw value with index -1 so the report
  // can still print them.
  return {-1, number};
}

Failure Failure::unix_error(int errnum, std::string_view call,
                            std::string_view argument) {
  // The errno is resolved to a table position when the failure is built, so to_string only has to
  // index the table.
  return {FailureKind::Unix_error, unix_error_of_code(errnum),
          std::string(call), std::string(argument), {}};
}

Failure Failure::sys_error(std::string_view message) {
  return {FailureKind::Sys_error, {}, {}, {}, std::string(message)};
}

Failure Failure::sys_error_of_errno(int errnum) {
  return sys_error(std::strerror(errnum));
}

Failure Failure::sys_blocked_io() {
  return {FailureKind::Sys_blocked_io, {}, {}, {}, {}};
}

Failure Failure::invalid_argument(std::string_view message) {
  return {FailureKind::Invalid_argument, {}, {}, {}, std::string(message)};
}

Failure Failure::out_of_memory() {
  return {FailureKind::Out_of_memory, {}, {}, {}, {}};
}

namespace {

// How one byte is written inside a quoted string; empty when it stands for
// itself.
std::string_view short_escape(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\b': return "\\b";
    default: return {};
  }
}

// Printable ASCII from space to tilde, minus the two bytes that need a backslash; every other byte
// goes through short_escape or the three-digit form.
bool stands_for_itself(unsigned char c) {
  return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  out += escaped(s);
  out += '"';
}

}  // namespace

std::string escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (stands_for_itself(c)) {
      out += static_cast<char>(c);
    } else if (std::string_view e = short_escape(c); !e.empty()) {
      out += e;
    } else {
      // Always three decimal digits, padded, so the escape has a fixed length: 0xC3 is 195 and
      // gives \195, and 0x0B is 11 and gives \011. A digit that follows cannot be read as part of
      // the escape.
      const char digits[4] = {'\\', static_cast<char>('0' + c / 100),
                              static_cast<char>('0' + c / 10 % 10),
                              static_cast<char>('0' + c % 10)};
      out.append(digits, 4);
    }
  }
  return out;
}

std::string to_string(const Failure& f) {
  std::string out;
  switch (f.kind) {
    case FailureKind::Unix_error:
      out = "Unix.Unix_error(Unix.";
      // A negative index is the unlisted code, so the raw number follows EUNKNOWNERR; for example,
      // -5 gives Unix.EUNKNOWNERR -5.
      if (f.code.index >= 0) {
        out += error_table[static_cast<size_t>(f.code.index)].name;
      } else {
        out += "EUNKNOWNERR ";
        out += std::to_string(f.code.number);
      }
      out += ", ";
      append_quoted(out, f.call);
      out += ", ";
      append_quoted(out, f.argument);
      out += ')';
      return out;
    case FailureKind::Sys_error:
      out = "Sys_error(";
      append_quoted(out, f.message);
      out += ')';
      return out;
    case FailureKind::Sys_blocked_io:
      return "Sys_blocked_io";
    case FailureKind::Invalid_argument:
      out = "Invalid_argument(";
      append_quoted(out, f.message);
      out += ')';
      return out;
    case FailureKind::Out_of_memory:
      return "Out of memory";
  }
  // Reached only for a kind value outside the listed enumerators, in which case the result is
  // empty.
  return out;
}

void uerror(std::string_view call, std::string_view argument) {
  throw Failure::unix_error(errno, call, argument);
}

}  // namespace vostc
