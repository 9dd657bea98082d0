/*
 * Turns a Failure into the one-line text the fatal report prints. unix_error_of_code names an
 * errno through error_table, and error_message gives Sys_error text, with a few fixed wordings
 * checked ahead of strerror. append_escaped, append_quoted and append_decimal write into a Text,
 * which to_string and escaped then finish into Bytes. Every string field goes through the same
 * byte-by-byte escaping, so the output holds only printable ASCII and no newline.
 */
#include "launcher/failure_text.h"

#include <errno.h>
#include <string.h>

#include "base/array.h"

namespace vostc {

#define VOSTC_ERR(name) ErrorName{#name, name}
// The printed name and the matched number come from the same token; table order decides which name
// wins when two constants share a value.
const ErrorName error_table[kErrorTableSize] = {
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
};
#undef VOSTC_ERR

ErrorCode unix_error_of_code(int number) {
  // ENOTSUP is reported as EOPNOTSUPP only where the two differ; where they are equal the
  // condition is false.
  if (ENOTSUP != EOPNOTSUPP && number == ENOTSUP) number = EOPNOTSUPP;
  // The first match wins: where EWOULDBLOCK equals EAGAIN, the number resolves to index 2 and
  // entry 37 is never returned.
  for (size_t i = 0; i < kErrorTableSize; ++i)
    if (error_table[i].number == number) return {static_cast<int>(i), number};
  return {-1, number};
}

namespace {

// The texts of the errors that reading the working directory and writing a
// line can meet, where C libraries word them differently: the report reads
// the same whichever one the launcher is linked with.
struct ErrorText {
  int number;
  const char* text;
};
// Checked before strerror, so these five numbers read the same on every C library; any other
// number falls through to strerror.
constexpr ErrorText kOwnTexts[] = {
    {EIO, "Input/output error"},
    {ENOMEM, "Cannot allocate memory"},
    {ERANGE, "Numerical result out of range"},
    {ENAMETOOLONG, "File name too long"},
    {EDQUOT, "Disk quota exceeded"},
};

}  // namespace

Bytes error_message(int errnum) {
  for (const ErrorText& own : kOwnTexts)
    if (own.number == errnum) return own.text;
  return strerror(errnum);
}


namespace {

// How one byte is written inside a quoted string; empty when it stands for
// itself or takes the three-digit form.
Bytes short_escape(unsigned char c) {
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

bool stands_for_itself(unsigned char c) {
  return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

void append_escaped(Text& out, Bytes s) {
  // Each byte is handled alone, with no state carried between bytes, so escaping a whole string
  // equals escaping its bytes one by one and joining the results.
  for (char byte : s) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (stands_for_itself(c)) {
      out += byte;
    } else if (Bytes e = short_escape(c); !e.empty()) {
      out += e;
    } else {
      // Fixed three decimal digits: 0xC3 is 195 and gives \195, and 0x0B is 11 and gives \011, so
      // a digit that follows stays separate.
      const char digits[4] = {'\\', static_cast<char>('0' + c / 100),
                              static_cast<char>('0' + c / 10 % 10),
                              static_cast<char>('0' + c % 10)};
      out.append(digits, 4);
    }
  }
}

void append_decimal(Text& out, int n) {
  // Through the magnitude as unsigned, so that INT_MIN has one too.
  unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : n;
  char digits[16];
  // Digits are written backward from the end of the buffer; 16 bytes hold the ten digits of the
  // largest magnitude plus the sign.
  size_t at = sizeof digits;
  // do/while so that zero still writes one digit and prints 0 rather than nothing; -5 writes 5 and
  // then the minus sign, giving -5.
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) digits[--at] = '-';
  out.append(digits + at, sizeof digits - at);
}

void append_quoted(Text& out, Bytes s) {
  out += '"';
  append_escaped(out, s);
  out += '"';
}

}  // namespace

Bytes escaped(Bytes s) {
  Text out(s.size());
  append_escaped(out, s);
  return out.finish();
}

Bytes to_string(const Failure& f) {
  Text out(64);
  switch (f.kind) {
    case FailureKind::Unix_error:
      out += "Unix.Unix_error(Unix.";
      // With own_code set, the number is shown raw as EUNKNOWNERR even if the table lists it;
      // otherwise it is looked up in the table at render time.
      if (const ErrorCode code = f.own_code ? ErrorCode{-1, f.error}
                                            : unix_error_of_code(f.error);
          code.index >= 0) {
        out += error_table[code.index].name;
      } else {
        out += "EUNKNOWNERR ";
        append_decimal(out, code.number);
      }
      out += ", ";
      append_quoted(out, f.call);
      out += ", ";
      append_quoted(out, f.argument);
      out += ')';
      break;
    case FailureKind::Sys_error:
      out += "Sys_error(";
      // A nonzero error takes precedence over message, and its text then comes from error_message;
      // with error 0 the stored message is quoted instead.
      append_quoted(out, f.error != 0 ? error_message(f.error) : f.message);
      out += ')';
      break;
    case FailureKind::Sys_blocked_io:
      out += "Sys_blocked_io";
      break;
    case FailureKind::Invalid_argument:
      out += "Invalid_argument(";
      append_quoted(out, f.message);
      out += ')';
      break;
    case FailureKind::Out_of_memory:
      out += "Out of memory";
      break;
  }
  return out.finish();
}


}  // namespace vostc
