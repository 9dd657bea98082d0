// Failure kinds, their text form, the quoting of strings and the naming of
// system error numbers.
#include "launcher/failure_text.h"

#include <gtest/gtest.h>

#include "support/unescape.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vostc {
namespace {

using namespace std::string_literals;

// --- escaped -----------------------------------------------------------------

// The escape of one byte, written out case by case.
std::string expected_escape(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\b': return "\\b";
  }
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
  return buf;
}

TEST(EscapedTest, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc", "abc"},
      {"/opt/pkg/3/i/vost-ecbbc26e/bin/vostc.exe",
       "/opt/pkg/3/i/vost-ecbbc26e/bin/vostc.exe"},
      {" ~", " ~"},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"a\nb", "a\\nb"},
      {"\t", "\\t"},
      {"\r", "\\r"},
      {"\b", "\\b"},
      {"\0"s, "\\000"},
      {"\x01", "\\001"},
      {"\x0B", "\\011"},  // vertical tab: no short form
      {"\x0C", "\\012"},  // form feed: no short form
      {"\x1B", "\\027"},
      {"\x1F", "\\031"},
      {"\x7F", "\\127"},
      {"\x80", "\\128"},
      {"\xFF", "\\255"},
      // é in UTF-8.
      {"/opt/caf\xC3\xA9/x", "/opt/caf\\195\\169/x"},
      {"\"quoted\\path\"", "\\\"quoted\\\\path\\\""},
      {"'single'", "'single'"},
      {"%d%s", "%d%s"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(out);
    EXPECT_EQ(escaped(in), out);
  }
}

TEST(EscapedTest, EveryByteByTheTable) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(escaped(byte), expected_escape(static_cast<unsigned char>(c)));
  }
}

// Every byte string escapes to printable ASCII without a newline, and
// unescaping gives it back.
TEST(EscapedTest, AllBytesRoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::vector<std::string> inputs = {all, std::string(all.rbegin(), all.rend())};
  for (int c = 0; c < 256; ++c) {
    inputs.emplace_back(1, static_cast<char>(c));
    // Each byte before a digit: a decimal escape must still be exactly three
    // digits long for the digit after it to be told apart.
    inputs.push_back(std::string(1, static_cast<char>(c)) + "7");
  }
  for (const std::string& s : inputs) {
    const std::string e = str(escaped(s));
    for (unsigned char c : e) {
      EXPECT_GE(c, 0x20);
      EXPECT_LE(c, 0x7E);
    }
    EXPECT_EQ(testing::unescape(e), std::optional<std::string>(s));
  }
}

// --- to_string ---------------------------------------------------------------

TEST(ToStringTest, EveryKind) {
  EXPECT_EQ(to_string(Failure::unix_error(ENOENT, "execve", "/x")),
            "Unix.Unix_error(Unix.ENOENT, \"execve\", \"/x\")");
  EXPECT_EQ(to_string(Failure::unix_error(EACCES, "readlink", "")),
            "Unix.Unix_error(Unix.EACCES, \"readlink\", \"\")");
  EXPECT_EQ(to_string(Failure::sys_error("No such file or directory")),
            "Sys_error(\"No such file or directory\")");
  EXPECT_EQ(to_string(Failure::sys_blocked_io()), "Sys_blocked_io");
  EXPECT_EQ(to_string(Failure::invalid_argument("index out of bounds")),
            "Invalid_argument(\"index out of bounds\")");
  EXPECT_EQ(to_string(Failure::out_of_memory()), "Out of memory");
}

TEST(ToStringTest, UnlistedCodesShowTheirNumber) {
  EXPECT_EQ(to_string(Failure::unix_error(ETXTBSY, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR " + std::to_string(ETXTBSY) +
                ", \"execve\", \"/t\")");
  EXPECT_EQ(to_string(Failure::unix_error(-5, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR -5, \"execve\", \"/t\")");
  EXPECT_EQ(to_string(Failure::unix_error(0, "c", "a")),
            "Unix.Unix_error(Unix.EUNKNOWNERR 0, \"c\", \"a\")");
  EXPECT_EQ(to_string(Failure::unix_error(INT_MIN, "c", "a")),
            "Unix.Unix_error(Unix.EUNKNOWNERR " + std::to_string(INT_MIN) +
                ", \"c\", \"a\")");
}

#if defined(__linux__) || defined(__APPLE__)
TEST(ToStringTest, TextFileBusyIs26) {
  EXPECT_EQ(to_string(Failure::unix_error(ETXTBSY, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR 26, \"execve\", \"/t\")");
}
#endif

TEST(ToStringTest, StringFieldsAreQuotedAndEscaped) {
  EXPECT_EQ(to_string(Failure::unix_error(ENOENT, "execve",
                                          "/opt/caf\xC3\xA9/a\"b\\c\nd")),
            "Unix.Unix_error(Unix.ENOENT, \"execve\", "
            "\"/opt/caf\\195\\169/a\\\"b\\\\c\\nd\")");
  EXPECT_EQ(to_string(Failure::unix_error(EINVAL, "execve", "A=x\0y"s)),
            "Unix.Unix_error(Unix.EINVAL, \"execve\", \"A=x\\000y\")");
  EXPECT_EQ(to_string(Failure::sys_error("a\tb")), "Sys_error(\"a\\tb\")");
  EXPECT_EQ(to_string(Failure::invalid_argument("\"")),
            "Invalid_argument(\"\\\"\")");
  // The call name is quoted too.
  EXPECT_EQ(to_string(Failure::unix_error(EIO, "a\"b", "")),
            "Unix.Unix_error(Unix.EIO, \"a\\\"b\", \"\")");
}

TEST(ToStringTest, RenderingIsOneLine) {
  std::string nasty;
  for (int c = 0; c < 256; ++c) nasty += static_cast<char>(c);
  for (const Failure& f :
       {Failure::unix_error(ENOENT, nasty, nasty), Failure::sys_error(nasty),
        Failure::invalid_argument(nasty)}) {
    EXPECT_EQ(to_string(f).find('\n'), std::string::npos);
  }
}

// --- Failure values ----------------------------------------------------------

TEST(FailureTest, FactoriesFillTheirFields) {
  const Failure u = Failure::unix_error(ENOENT, "execve", "/t");
  EXPECT_EQ(u.kind, FailureKind::Unix_error);
  EXPECT_EQ(u.error, ENOENT);
  EXPECT_EQ(to_string(u), "Unix.Unix_error(Unix.ENOENT, \"execve\", \"/t\")");
  EXPECT_EQ(u.call, "execve");
  EXPECT_EQ(u.argument, "/t");

  const Failure s = Failure::sys_error("msg");
  EXPECT_EQ(s.kind, FailureKind::Sys_error);
  EXPECT_EQ(s.message, "msg");

  const Failure se = Failure::sys_error_of_errno(ENOENT);
  EXPECT_EQ(se.kind, FailureKind::Sys_error);
  EXPECT_EQ(se.error, ENOENT);
  EXPECT_EQ(to_string(se), "Sys_error(\"" + str(escaped(std::strerror(ENOENT))) + "\")");

  EXPECT_EQ(Failure::sys_blocked_io().kind, FailureKind::Sys_blocked_io);

  const Failure i = Failure::invalid_argument("index out of bounds");
  EXPECT_EQ(i.kind, FailureKind::Invalid_argument);
  EXPECT_EQ(i.message, "index out of bounds");

  EXPECT_EQ(Failure::out_of_memory().kind, FailureKind::Out_of_memory);
}

TEST(FailureTest, UerrorRaisesTheErrnoOfTheFailedCall) {
  for (int e : {EACCES, ENOENT, ELOOP, ETXTBSY}) {
    SCOPED_TRACE(e);
    try {
      errno = e;
      uerror("readlink", "/some/link");
      ADD_FAILURE() << "uerror returned";
    } catch (const testing::CaughtFailure& caught) {
      const Failure& f = caught.failure;
      EXPECT_EQ(f.kind, FailureKind::Unix_error);
      EXPECT_EQ(f.error, e);
      EXPECT_EQ(f.call, "readlink");
      EXPECT_EQ(f.argument, "/some/link");
    }
  }
}

// --- error_table and unix_error_of_code --------------------------------------

const std::vector<std::string_view> kExpectedNames = {
    "E2BIG",           "EACCES",        "EAGAIN",          "EBADF",
    "EBUSY",           "ECHILD",        "EDEADLK",         "EDOM",
    "EEXIST",          "EFAULT",        "EFBIG",           "EINTR",
    "EINVAL",          "EIO",           "EISDIR",          "EMFILE",
    "EMLINK",          "ENAMETOOLONG",  "ENFILE",          "ENODEV",
    "ENOENT",          "ENOEXEC",       "ENOLCK",          "ENOMEM",
    "ENOSPC",          "ENOSYS",        "ENOTDIR",         "ENOTEMPTY",
    "ENOTTY",          "ENXIO",         "EPERM",           "EPIPE",
    "ERANGE",          "EROFS",         "ESPIPE",          "ESRCH",
    "EXDEV",           "EWOULDBLOCK",   "EINPROGRESS",     "EALREADY",
    "ENOTSOCK",        "EDESTADDRREQ",  "EMSGSIZE",        "EPROTOTYPE",
    "ENOPROTOOPT",     "EPROTONOSUPPORT", "ESOCKTNOSUPPORT", "EOPNOTSUPP",
    "EPFNOSUPPORT",    "EAFNOSUPPORT",  "EADDRINUSE",      "EADDRNOTAVAIL",
    "ENETDOWN",        "ENETUNREACH",   "ENETRESET",       "ECONNABORTED",
    "ECONNRESET",      "ENOBUFS",       "EISCONN",         "ENOTCONN",
    "ESHUTDOWN",       "ETOOMANYREFS",  "ETIMEDOUT",       "ECONNREFUSED",
    "EHOSTDOWN",       "EHOSTUNREACH",  "ELOOP",           "EOVERFLOW",
};

TEST(ErrorTableTest, SixtyEightDistinctNamesInTableOrder) {
  ASSERT_EQ(kExpectedNames.size(), 68u);
  ASSERT_EQ(kErrorTableSize, 68u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kErrorTableSize; ++i) {
    EXPECT_EQ(error_table[i].name, kExpectedNames[i]) << i;
    names.insert(sv(error_table[i].name));
  }
  EXPECT_EQ(names.size(), 68u);
}

TEST(ErrorTableTest, NumbersAreThePlatformConstants) {
  EXPECT_EQ(error_table[0].number, E2BIG);
  EXPECT_EQ(error_table[2].number, EAGAIN);
  EXPECT_EQ(error_table[20].number, ENOENT);
  EXPECT_EQ(error_table[37].number, EWOULDBLOCK);
  EXPECT_EQ(error_table[47].number, EOPNOTSUPP);
  EXPECT_EQ(error_table[67].number, EOVERFLOW);
}

std::string_view name_of(const ErrorCode& code) {
  if (code.index < 0) return "<unlisted>";
  return sv(error_table[static_cast<std::size_t>(code.index)].name);
}

TEST(UnixErrorOfCodeTest, EveryEntryNamesTheFirstWithItsNumber) {
  for (std::size_t i = 0; i < kErrorTableSize; ++i) {
    SCOPED_TRACE(str(error_table[i].name));
    const ErrorCode code = unix_error_of_code(error_table[i].number);
    ASSERT_GE(code.index, 0);
    EXPECT_LE(static_cast<std::size_t>(code.index), i);
    EXPECT_EQ(error_table[static_cast<std::size_t>(code.index)].number,
              error_table[i].number);
    for (int k = 0; k < code.index; ++k)
      EXPECT_NE(error_table[static_cast<std::size_t>(k)].number,
                error_table[i].number);
  }
}

TEST(UnixErrorOfCodeTest, EagainNeverEwouldblock) {
  EXPECT_EQ(name_of(unix_error_of_code(EAGAIN)), "EAGAIN");
  if (EWOULDBLOCK == EAGAIN) {
    EXPECT_EQ(name_of(unix_error_of_code(EWOULDBLOCK)), "EAGAIN");
  } else {
    EXPECT_EQ(name_of(unix_error_of_code(EWOULDBLOCK)), "EWOULDBLOCK");
  }
  EXPECT_EQ(to_string(Failure::unix_error(EAGAIN, "write", "")),
            "Unix.Unix_error(Unix.EAGAIN, \"write\", \"\")");
}

TEST(UnixErrorOfCodeTest, EnotsupFoldsIntoEopnotsupp) {
  const ErrorCode code = unix_error_of_code(ENOTSUP);
  EXPECT_EQ(name_of(code), "EOPNOTSUPP");
  EXPECT_EQ(code.number, EOPNOTSUPP);
  EXPECT_EQ(name_of(unix_error_of_code(EOPNOTSUPP)), "EOPNOTSUPP");
}

TEST(UnixErrorOfCodeTest, UnlistedNumbersKeepTheirValue) {
  for (int n : {ETXTBSY, 0, -1, -5, 100000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(n);
    const ErrorCode code = unix_error_of_code(n);
    EXPECT_EQ(code.index, -1);
    EXPECT_EQ(code.number, n);
  }
}

TEST(UnixErrorOfCodeTest, SomeNamedCodes) {
  EXPECT_EQ(name_of(unix_error_of_code(ENOENT)), "ENOENT");
  EXPECT_EQ(name_of(unix_error_of_code(EACCES)), "EACCES");
  EXPECT_EQ(name_of(unix_error_of_code(ENOEXEC)), "ENOEXEC");
  EXPECT_EQ(name_of(unix_error_of_code(EINVAL)), "EINVAL");
  EXPECT_EQ(name_of(unix_error_of_code(ELOOP)), "ELOOP");
  EXPECT_EQ(name_of(unix_error_of_code(EOVERFLOW)), "EOVERFLOW");
  EXPECT_EQ(name_of(unix_error_of_code(E2BIG)), "E2BIG");
}

}  // namespace
}  // namespace vostc
