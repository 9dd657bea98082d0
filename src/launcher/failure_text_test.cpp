// Failure kinds, their text form, the quoting of strings and the naming of
// system error numbers.
#include "launcher/failure_text.h"

#include <gtest/gtest.h>

#include "support/unescape.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vostc {
namespace {

using namespace std::string_literals;

// --- escaped -----------------------------------------------------------------

TEST(EscapedTest, Table) {
  // Pairs of input and expected escape. The \0 case needs the s suffix, or the literal would end
  // before the NUL. Vertical tab and form feed have no short form, so they take decimal digits.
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
    // Tracing the expected text identifies which row failed.
    SCOPED_TRACE(out);
    EXPECT_EQ(escaped(in), out);
  }
}

// Every byte alone, sixteen to a row, against its escape written out: the
// four short forms, the double quote and backslash, printable ASCII as it
// is, and three decimal digits for every other byte.
TEST(EscapedTest, EveryByte) {
  // Raw strings keep the backslashes literal. The escapes are decimal, so 0x0B reads \011 and 0x1F
  // reads \031.
  const char* const rows[16] = {
      R"e(\000\001\002\003\004\005\006\007\b\t\n\011\012\r\014\015)e",  // 0x00
      R"e(\016\017\018\019\020\021\022\023\024\025\026\027\028\029\030\031)e",  // 0x10
      R"e( !\"#$%&'()*+,-./)e",  // 0x20
      R"e(0123456789:;<=>?)e",  // 0x30
      R"e(@ABCDEFGHIJKLMNO)e",  // 0x40
      R"e(PQRSTUVWXYZ[\\]^_)e",  // 0x50
      R"e(`abcdefghijklmno)e",  // 0x60
      R"e(pqrstuvwxyz{|}~\127)e",  // 0x70
      R"e(\128\129\130\131\132\133\134\135\136\137\138\139\140\141\142\143)e",  // 0x80
      R"e(\144\145\146\147\148\149\150\151\152\153\154\155\156\157\158\159)e",  // 0x90
      R"e(\160\161\162\163\164\165\166\167\168\169\170\171\172\173\174\175)e",  // 0xA0
      R"e(\176\177\178\179\180\181\182\183\184\185\186\187\188\189\190\191)e",  // 0xB0
      R"e(\192\193\194\195\196\197\198\199\200\201\202\203\204\205\206\207)e",  // 0xC0
      R"e(\208\209\210\211\212\213\214\215\216\217\218\219\220\221\222\223)e",  // 0xD0
      R"e(\224\225\226\227\228\229\230\231\232\233\234\235\236\237\238\239)e",  // 0xE0
      R"e(\240\241\242\243\244\245\246\247\248\249\250\251\252\253\254\255)e",  // 0xF0
  };
  for (int row = 0; row < 16; ++row) {
    std::string bytes, escapes;
    for (int c = row * 16; c < row * 16 + 16; ++c) {
      const std::string byte(1, static_cast<char>(c));
      bytes += byte;
      // Each byte is escaped alone here and the whole row at once below. Both must match, which
      // shows that no escape depends on its neighbours.
      escapes += str(escaped(byte));
    }
    SCOPED_TRACE(row * 16);
    EXPECT_EQ(escapes, rows[row]);
    EXPECT_EQ(str(escaped(bytes)), rows[row]);
  }
}

// Every byte string escapes to printable ASCII without a newline, and
// unescaping gives it back.
TEST(EscapedTest, AllBytesRoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // All 256 bytes, forward and reversed, so each byte meets different neighbours.
  std::vector<std::string> inputs = {all, std::string(all.rbegin(), all.rend())};
  for (int c = 0; c < 256; ++c) {
    inputs.emplace_back(1, static_cast<char>(c));
    // Each byte before a digit: a decimal escape must still be exactly three
    // digits long for the digit after it to be told apart.
    inputs.push_back(std::string(1, static_cast<char>(c)) + "7");
  }
  for (const std::string& s : inputs) {
    const std::string e = str(escaped(s));
    // Every output byte must be printable ASCII, 0x20 to 0x7E, which also rules out a newline.
    for (unsigned char c : e) {
      EXPECT_GE(c, 0x20);
      EXPECT_LE(c, 0x7E);
    }
    // The escape must unescape to exactly the input; an empty optional, meaning the text did not
    // parse, also fails.
    EXPECT_EQ(testing::unescape(e), std::optional<std::string>(s));
  }
}

// --- to_string ---------------------------------------------------------------

TEST(ToStringTest, EveryKind) {
  // One call per kind, each checked against its exact report form; an empty argument still prints
  // as a pair of quotes.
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
  // ETXTBSY is not in the table, so its platform number is printed; the expectation builds that
  // number with std::to_string.
  EXPECT_EQ(to_string(Failure::unix_error(ETXTBSY, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR " + std::to_string(ETXTBSY) +
                ", \"execve\", \"/t\")");
  // Negative numbers, zero and INT_MIN all keep their sign and digits; INT_MIN exercises the
  // unsigned magnitude path in append_decimal.
  EXPECT_EQ(to_string(Failure::unix_error(-5, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR -5, \"execve\", \"/t\")");
  EXPECT_EQ(to_string(Failure::unix_error(0, "c", "a")),
            "Unix.Unix_error(Unix.EUNKNOWNERR 0, \"c\", \"a\")");
  EXPECT_EQ(to_string(Failure::unix_error(INT_MIN, "c", "a")),
            "Unix.Unix_error(Unix.EUNKNOWNERR " + std::to_string(INT_MIN) +
                ", \"c\", \"a\")");
}

#if defined(__linux__) || defined(__APPLE__)
// Limited to Linux and Apple, the platforms on which this test expects ETXTBSY to be 26.
TEST(ToStringTest, TextFileBusyIs26) {
  EXPECT_EQ(to_string(Failure::unix_error(ETXTBSY, "execve", "/t")),
            "Unix.Unix_error(Unix.EUNKNOWNERR 26, \"execve\", \"/t\")");
}
#endif

TEST(ToStringTest, StringFieldsAreQuotedAndEscaped) {
  // The two UTF-8 bytes of é become \195\169, while quote, backslash and newline take their short
  // forms, all within one argument.
  EXPECT_EQ(to_string(Failure::unix_error(ENOENT, "execve",
                                          "/opt/caf\xC3\xA9/a\"b\\c\nd")),
            "Unix.Unix_error(Unix.ENOENT, \"execve\", "
            "\"/opt/caf\\195\\169/a\\\"b\\\\c\\nd\")");
  // The s suffix keeps the embedded NUL, which then shows as \000 instead of cutting the argument
  // short.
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
  // All 256 bytes go into every string field of the three kinds that carry text; escaping newline
  // as \n keeps the rendering on one line.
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
  // The factory keeps the raw errno; the name ENOENT appears only in the rendering.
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
  // ENOENT is not in kOwnTexts, so error_message falls back to strerror, and the expectation holds
  // on whichever C library is linked.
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
      // errno is set just before uerror so that nothing changes it in between; the thrown Failure
      // must carry that value back.
      errno = e;
      uerror("readlink", "/some/link");
      // Reached only if uerror returns, which its noreturn declaration rules out.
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
  // The names are checked position by position against kExpectedNames, and the set shows that none
  // of them repeats.
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kErrorTableSize; ++i) {
    EXPECT_EQ(error_table[i].name, kExpectedNames[i]) << i;
    names.insert(sv(error_table[i].name));
  }
  EXPECT_EQ(names.size(), 68u);
}

TEST(ErrorTableTest, NumbersAreThePlatformConstants) {
  // Spot checks at the positions the lookup rules depend on: EAGAIN at 2, EWOULDBLOCK at 37,
  // EOPNOTSUPP at 47, and both ends of the table.
  EXPECT_EQ(error_table[0].number, E2BIG);
  EXPECT_EQ(error_table[2].number, EAGAIN);
  EXPECT_EQ(error_table[20].number, ENOENT);
  EXPECT_EQ(error_table[37].number, EWOULDBLOCK);
  EXPECT_EQ(error_table[47].number, EOPNOTSUPP);
  EXPECT_EQ(error_table[67].number, EOVERFLOW);
}

std::string_view name_of(const ErrorCode& code) {
  // The unlisted code maps to a placeholder, so tests can compare names with a single EXPECT_EQ.
  if (code.index < 0) return "<unlisted>";
  return sv(error_table[static_cast<std::size_t>(code.index)].name);
}

TEST(UnixErrorOfCodeTest, EveryEntryNamesTheFirstWithItsNumber) {
  // This is the first-match rule: each entry's lookup must land at or before it, on an entry with
  // the same number, with no earlier entry sharing that number. Where EWOULDBLOCK equals EAGAIN,
  // entry 37 resolves to 2.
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
  // The expected name depends on whether the platform gives the two constants one value.
  if (EWOULDBLOCK == EAGAIN) {
    EXPECT_EQ(name_of(unix_error_of_code(EWOULDBLOCK)), "EAGAIN");
  } else {
    EXPECT_EQ(name_of(unix_error_of_code(EWOULDBLOCK)), "EWOULDBLOCK");
  }
  EXPECT_EQ(to_string(Failure::unix_error(EAGAIN, "write", "")),
            "Unix.Unix_error(Unix.EAGAIN, \"write\", \"\")");
}

TEST(UnixErrorOfCodeTest, EnotsupFoldsIntoEopnotsupp) {
  // Where ENOTSUP and EOPNOTSUPP are already equal, the fold does nothing and the search finds
  // entry 47 directly.
  const ErrorCode code = unix_error_of_code(ENOTSUP);
  EXPECT_EQ(name_of(code), "EOPNOTSUPP");
  EXPECT_EQ(code.number, EOPNOTSUPP);
  EXPECT_EQ(name_of(unix_error_of_code(EOPNOTSUPP)), "EOPNOTSUPP");
}

TEST(UnixErrorOfCodeTest, UnlistedNumbersKeepTheirValue) {
  // Values outside the table, including 0, negatives and both int limits, come back unchanged with
  // index -1.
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
