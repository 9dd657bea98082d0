// The lexical path operations in their POSIX, Windows and Cygwin forms,
// from tables of cases.
#include "paths/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes_print.h"

namespace vostc {
namespace {

// Paths in the tables are written as C++ literals: "\\" is one backslash.

const char* host_name(HostKind h) {
  // Names the kind for traces; the switch covers all three enumerators, so "?" comes back only for
  // a value cast from outside them.
  switch (h) {
    case HostKind::Posix: return "Posix";
    case HostKind::Windows: return "Windows";
    case HostKind::Cygwin: return "Cygwin";
  }
  return "?";
}

// A failing check is traced as, for example, Windows [D:\a], the brackets showing where an empty
// path or trailing bytes begin and end.
std::string trace_of(HostKind h, std::string_view a) {
  return std::string(host_name(h)) + " [" + std::string(a) + "]";
}

// The two-argument form traces concat cases as host [dir] [name].
std::string trace_of(HostKind h, std::string_view a, std::string_view b) {
  return std::string(host_name(h)) + " [" + std::string(a) + "] [" +
         std::string(b) + "]";
}

// One path and the answer expected of is_root or is_abs; the views refer to string literals, which
// last for the whole run.
struct PredicateCase {
  std::string_view path;
  bool expected;
};

// A path and the text expected of normalize, dirname or basename under one host kind.
struct UnaryCase {
  std::string_view path;
  std::string_view expected;
};

struct ConcatCase {
  std::string_view dir, name, expected;
};

// Each case runs under its own trace, so a failure names the host and the path that caused it.
void check_is_root(HostKind h, const std::vector<PredicateCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(trace_of(h, c.path));
    EXPECT_EQ(is_root(c.path, h), c.expected);
  }
}

void check_is_abs(HostKind h, const std::vector<PredicateCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(trace_of(h, c.path));
    EXPECT_EQ(is_abs(c.path, h), c.expected);
  }
}

// Op is one of the free functions taking a path and a host kind, such as normalize, dirname or
// basename, passed by name.
template <class Op>
void check_unary(Op op, HostKind h, const std::vector<UnaryCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(trace_of(h, c.path));
    EXPECT_EQ(op(c.path, h), c.expected);
  }
}

void check_concat(HostKind h, const std::vector<ConcatCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(trace_of(h, c.dir, c.name));
    EXPECT_EQ(concat(c.dir, c.name, h), c.expected);
  }
}

// Short names for the three kinds, used throughout the tables.
constexpr HostKind kPosix = HostKind::Posix;
constexpr HostKind kWindows = HostKind::Windows;
constexpr HostKind kCygwin = HostKind::Cygwin;

// --- Host kind ---------------------------------------------------------------

TEST(HostKindTest, OsTypeNameSelectsTheKind) {
  EXPECT_EQ(host_kind_of("Win32"), kWindows);
  EXPECT_EQ(host_kind_of("Cygwin"), kCygwin);
  EXPECT_EQ(host_kind_of("Unix"), kPosix);
  // Only the exact names count.
  EXPECT_EQ(host_kind_of("win32"), kPosix);
  EXPECT_EQ(host_kind_of("WIN32"), kPosix);
  EXPECT_EQ(host_kind_of("Win32 "), kPosix);
  EXPECT_EQ(host_kind_of("cygwin"), kPosix);
  EXPECT_EQ(host_kind_of(""), kPosix);
  // A name the function does not know, such as Darwin, falls through to Posix like every other.
  EXPECT_EQ(host_kind_of("Darwin"), kPosix);
}

TEST(HostKindTest, SeparatorAndWindowsFlag) {
  EXPECT_TRUE(is_windows(kWindows));
  // Cygwin is not Windows here: it takes the POSIX is_root, is_abs and normalize, and '/' as the
  // separator it writes.
  EXPECT_FALSE(is_windows(kCygwin));
  EXPECT_FALSE(is_windows(kPosix));
  EXPECT_EQ(dir_sep_char(kWindows), '\\');
  EXPECT_EQ(dir_sep_char(kCygwin), '/');
  EXPECT_EQ(dir_sep_char(kPosix), '/');
}

#if defined(__linux__) || defined(__APPLE__)
// host_kind_of maps every name but Win32 and Cygwin to Posix, so this holds whatever other name
// these platforms report.
TEST(HostKindTest, NativeHostIsPosixOnLinuxAndMacos) {
  EXPECT_EQ(native_host(), kPosix);
}
#endif

// --- is_root -----------------------------------------------------------------

const std::vector<PredicateCase> kPosixIsRoot = {
    {"/", true},      {"//", true},  {"///", false}, {"", false},
    {"/a", false},    {"a", false},  {"\\", false},  {"//a", false},
    {"D:\\", false},  {"x", false},  {"/.", false},
};

// Only / and // are roots on POSIX; the test is an exact comparison, so ///, /. and //a all fail.
TEST(IsRootTest, Posix) { check_is_root(kPosix, kPosixIsRoot); }

// Cygwin uses the POSIX form of is_root.
TEST(IsRootTest, CygwinUsesThePosixForm) {
  // Same table: is_root takes the POSIX branch whenever the kind is not Windows.
  check_is_root(kCygwin, kPosixIsRoot);
}

TEST(IsRootTest, Windows) {
  check_is_root(kWindows, {
                              {"D:\\", true},
                              {"D:/", true},
                              {"\\", true},
                              {"/", true},
                              {"x", true},
                              {"D:", false},
                              {"D:\\x", false},
                              {"ab", false},
                              {"", false},
                              {"a:b:z", false},
                              // One piece: exactly one byte of anything.
                              {":", false},  // two empty pieces
                              {"1", true},
                              {"//", false},
                              // Two pieces: the first one byte, the second
                              // exactly "/" or "\".
                              {"1:\\", true},
                              {"::\\", false},  // three pieces
                              {"ab:\\", false},
                              {":\\", false},
                              {"D:\\\\", false},
                              {"D://", false},
                              {"D:x", false},
                              {"D:\\:", false},
                          });
}

// --- is_abs ------------------------------------------------------------------

const std::vector<PredicateCase> kPosixIsAbs = {
    {"", false},     {"\\a", false}, {"/", true},      {"/a", true},
    {"//", true},    {"a", false},   {"a/b", false},   {"D:\\x", false},
    {"./a", false},  {"x", false},
};

// POSIX is_abs looks only at the first byte, so a path with a leading backslash is relative.
TEST(IsAbsTest, Posix) { check_is_abs(kPosix, kPosixIsAbs); }

TEST(IsAbsTest, CygwinUsesThePosixForm) { check_is_abs(kCygwin, kPosixIsAbs); }

TEST(IsAbsTest, Windows) {
  check_is_abs(kWindows, {
                             {"D:\\x", true},
                             {"D:", true},
                             {"/", true},
                             {"x", true},
                             {"\\x", false},
                             {"/x", false},
                             {"", false},
                             {"ab:\\", false},
                             // The text before the first colon is one byte.
                             {"1:", true},
                             {"D:a:b", true},
                             {":", false},
                             {":x", false},
                             {"\\", true},
                             {"ab", false},
                         });
}

// --- normalize ---------------------------------------------------------------

const std::vector<UnaryCase> kPosixNormalize = {
    {"a/../../b", "b"},
    {"/a/./b//z/", "/a/b/z"},
    {"/x/../../y", "/y"},
    {"a/..", ""},
    {"../..", ""},
    {"", ""},
    {".", ""},
    {"/", "/"},
    {"//", "/"},
    {"/..", "/"},
    {"a\\b", "a/b"},
    {"\\x\\y", "/x/y"},
    {"../a", "a"},
    // Derived from the algorithm.
    {"/a/..", "/"},
    {"/a/b/../c", "/a/c"},
    {"a/./b/", "a/b"},
    {"a/b/..", "a"},
    {"///a///", "/a"},
    {"\\", "/"},
    {"\\\\srv\\share", "/srv/share"},
    {".../x", ".../x"},
    {"..a/b.", "..a/b."},
    {"./.", ""},
    {"D:\\x\\..\\..", ""},
    {"D:/x/./y", "D:/x/y"},
    {"/opt/pkg/bin/../3", "/opt/pkg/3"},
    {"/opt/a\\b/bin/../3", "/opt/a/b/3"},
    {"/../3", "/3"},
    {"a/b/c/../../d", "a/d"},
};

// Backslashes split components on POSIX too, so D:\x\..\.. keeps D: and x. The first ".." takes x
// back, and the second, with one component kept, cuts back to the empty path.
TEST(NormalizeTest, Posix) { check_unary(normalize, kPosix, kPosixNormalize); }

// Cygwin uses the POSIX form of normalize, slashes included.
TEST(NormalizeTest, CygwinUsesThePosixForm) {
  // normalize branches only on is_windows, so Cygwin gives the same output, '/' separators
  // included.
  check_unary(normalize, kCygwin, kPosixNormalize);
}

// On Windows no path counts as absolute, so a leading separator is dropped: /a/b gives a\b and /
// gives the empty path. A ".." also never removes the last kept component, so a/b/../../.. stops
// at a and D:\..\3 gives D:\3.
TEST(NormalizeTest, Windows) {
  check_unary(normalize, kWindows,
              {
                  {"D:\\x\\..\\..", "D:"},
                  {"a/..", "a"},
                  {"/a/b", "a\\b"},
                  {"D:/x/./y", "D:\\x\\y"},
                  {"\\\\srv\\share", "srv\\share"},
                  // Derived from the algorithm.
                  {"", ""},
                  {".", ""},
                  {"/", ""},
                  {"\\", ""},
                  {"/..", ""},
                  {"a/b/..", "a"},
                  {"a/b/../..", "a"},
                  {"a/b/../../..", "a"},
                  {"../a", "a"},
                  {"D:\\x\\bin\\..\\3", "D:\\x\\3"},
                  {"D:\\..\\3", "D:\\3"},
                  {"D:\\x\\", "D:\\x"},
                  {"a//b", "a\\b"},
              });
}

// --- concat ------------------------------------------------------------------

TEST(ConcatTest, Posix) {
  check_concat(kPosix, {
                           {"", "b", "b"},
                           {"a", "b", "a/b"},
                           {"a/", "b", "a/b"},
                           {"/", "b", "/b"},
                           {"a", "", "a/"},
                           {"a", "/b", "a//b"},
                           {"a\\", "b", "a\\/b"},
                           // Derived.
                           {"", "", ""},
                           {"/", "", "/"},
                           {"a:", "b", "a:/b"},
                           {"a//", "b", "a//b"},
                           {"/opt/pkg/bin", "..", "/opt/pkg/bin/.."},
                           {"/opt/pkg/bin/..", "3", "/opt/pkg/bin/../3"},
                       });
}

// On Windows a trailing slash, backslash or colon all count as a separator, so D: + x stays D:x
// and a/ + b keeps its slash; otherwise a backslash is inserted.
TEST(ConcatTest, Windows) {
  check_concat(kWindows, {
                             {"D:", "x", "D:x"},
                             {"D:\\a", "b", "D:\\a\\b"},
                             {"a/", "b", "a/b"},
                             {"a", "b", "a\\b"},
                             // Derived.
                             {"", "b", "b"},
                             {"a\\", "b", "a\\b"},
                             {"a", "", "a\\"},
                             {"a", "\\b", "a\\\\b"},
                             {"D:\\x\\bin", "..", "D:\\x\\bin\\.."},
                         });
}

TEST(ConcatTest, Cygwin) {
  check_concat(kCygwin, {
                            {"a\\", "b", "a\\b"},
                            {"a", "b", "a/b"},
                            // Derived: the colon is a separator too.
                            {"a:", "b", "a:b"},
                            {"a/", "b", "a/b"},
                            {"", "b", "b"},
                            {"a", "", "a/"},
                        });
}

// --- dirname -----------------------------------------------------------------

TEST(DirnameTest, Posix) {
  // dirname strips trailing separators, then the last component, then the separators before it, so
  // //a//b// keeps //a. When that leaves nothing, as for //a, only the first byte is returned.
  check_unary(dirname, kPosix,
              {
                  {"", "."},
                  {"a", "."},
                  {"a/", "."},
                  {"/", "/"},
                  {"//", "/"},
                  {"/a", "/"},
                  {"/a/", "/"},
                  {"a/b", "a"},
                  {"a//b//", "a"},
                  {"//a//b//", "//a"},
                  {"/a/b/..", "/a/b"},
                  // Derived.
                  {"///", "/"},
                  {"//a", "/"},
                  {"a\\b", "."},
                  {"D:\\a", "."},
                  {"a:b", "."},
                  {"/opt/pkg/bin/vostc", "/opt/pkg/bin"},
                  {"/vostc", "/"},
                  {"a/b/c", "a/b"},
                  {".", "."},
                  {"..", "."},
              });
}

TEST(DirnameTest, Windows) {
  check_unary(dirname, kWindows,
              {
                  {"D:\\a\\b", "D:\\a"},
                  {"D:\\", "D:\\"},
                  {"D:", "D:."},
                  {"D:a", "D:."},
                  {"a/b:z", "a/b"},
                  {"\\\\srv\\share", "\\\\srv"},
                  // Derived.
                  {"", "."},
                  {"a", "."},
                  {"d:/a/b", "d:/a"},
                  {"D:\\x\\bin\\vostc.exe", "D:\\x\\bin"},
                  {"D:\\a", "D:\\"},
                  {"D:\\\\", "D:\\"},
                  {"a\\b", "a"},
                  {"a:b", "a:."},  // a drive prefix is any letter and ':'
                  {"1:\\a", "1"},  // no drive: the first byte is no letter
                  {"\\", "\\"},
                  {"/", "/"},
              });
}

// Cygwin has no drive handling but counts : as a separator, so D: strips the trailing colon and
// then D, giving ., while D:\a gives D.
TEST(DirnameTest, Cygwin) {
  check_unary(dirname, kCygwin,
              {
                  {"a\\b", "a"},
                  // Derived: no drive prefix, the colon is a separator.
                  {"", "."},
                  {"a/b", "a"},
                  {"a:b", "a"},
                  {"D:", "."},  // ':' is a trailing separator, then D
                  {"D:\\a", "D"},
                  {"/", "/"},
                  {"\\\\", "\\"},
                  {"/a/b/", "/a"},
              });
}

// --- basename ----------------------------------------------------------------

TEST(BasenameTest, Posix) {
  // basename takes the last component once trailing separators are stripped; a path of separators
  // only gives its first byte, and .. is returned as it stands.
  check_unary(basename, kPosix,
              {
                  {"", "."},
                  {"/", "/"},
                  {"//", "/"},
                  {"a", "a"},
                  {"/a/b/", "b"},
                  {"a//", "a"},
                  {"/a/b/..", ".."},
                  // Derived.
                  {"a\\b", "a\\b"},
                  {"D:\\a", "D:\\a"},
                  {"/opt/pkg/bin/vostc", "vostc"},
                  {".", "."},
                  {"a/.", "."},
              });
}

TEST(BasenameTest, Windows) {
  check_unary(basename, kWindows,
              {
                  {"D:\\a\\b\\", "b"},
                  {"D:", "."},
                  {"D:\\", "\\"},
                  // Derived.
                  {"", "."},
                  {"a", "a"},
                  {"D:a", "a"},
                  {"a/b:z", "z"},
                  {"\\\\srv\\share", "share"},
                  {"D:\\x\\bin\\vostc.exe", "vostc.exe"},
                  {"/", "/"},
              });
}

TEST(BasenameTest, Cygwin) {
  check_unary(basename, kCygwin,
              {
                  {"a\\b", "b"},
                  {"a:b", "b"},
                  {"D:", "D"},
                  {"D:\\", "D"},
                  {"", "."},
                  {"\\", "\\"},
                  {"a/b/", "b"},
              });
}

// --- Properties over every short path ----------------------------------------

// Every path of up to four bytes over an alphabet that holds each byte that
// the operations treat specially.
std::vector<std::string> short_paths() {
  // Five bytes: a plain letter, both slashes, the dot and the colon. The levels hold 1, 5, 25, 125
  // and 625 paths, 781 in all.
  const std::string alphabet = "a/\\.:";
  std::vector<std::string> out = {""};
  std::size_t begin = 0;
  // Each length is built from the paths one byte shorter, which lie in out[begin, end).
  for (int len = 1; len <= 4; ++len) {
    const std::size_t end = out.size();
    for (std::size_t i = begin; i < end; ++i)
      for (char c : alphabet) out.push_back(out[i] + c);
    begin = end;
  }
  return out;
}

// Splits on one separator, keeping empty pieces, so a//b gives a, the empty piece and b; this lets
// the property test catch empty components.
std::vector<std::string> components(const std::string& p, char sep) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = p.find(sep, begin);
    // At the last piece end is npos, which as a count takes the rest of the string.
    out.push_back(p.substr(begin, end == std::string::npos ? end : end - begin));
    if (end == std::string::npos) return out;
    begin = end + 1;
  }
}

TEST(PathTextProperties, NormalizeGivesCleanIdempotentPaths) {
  for (HostKind h : {kPosix, kWindows, kCygwin}) {
    const char sep = dir_sep_char(h);
    for (const std::string& p : short_paths()) {
      SCOPED_TRACE(trace_of(h, p));
      const Bytes n = normalize(p, h);
      // Normalized output must come back unchanged from a second normalize.
      EXPECT_EQ(normalize(n, h), n);
      if (is_windows(h)) {
        // Windows output has only backslashes. POSIX and Cygwin output has only slashes and is
        // absolute exactly when the input began with either slash.
        EXPECT_EQ(n.find('/'), Bytes::npos);
      } else {
        EXPECT_EQ(n.find('\\'), Bytes::npos);
        EXPECT_EQ(is_abs(n, h), !p.empty() && (p[0] == '/' || p[0] == '\\'));
      }
      // The empty path and / have no components to check.
      if (n.empty() || n == "/") continue;
      // A leading / marks the path as absolute and is no separator, so it is dropped before
      // splitting; Windows output never begins with a separator.
      const Bytes body = (!is_windows(h) && n[0] == '/') ? n.substr(1) : n;
      for (const std::string& c : components(str(body), sep)) {
        EXPECT_NE(c, "");
        EXPECT_NE(c, ".");
        EXPECT_NE(c, "..");
      }
    }
  }
}

// The generic steps give . for the empty path and the first byte for a path of separators only,
// and the drive form puts the drive before its result, so neither result is empty.
TEST(PathTextProperties, DirnameAndBasenameAreNeverEmpty) {
  for (HostKind h : {kPosix, kWindows, kCygwin}) {
    for (const std::string& p : short_paths()) {
      SCOPED_TRACE(trace_of(h, p));
      EXPECT_FALSE(dirname(p, h).empty());
      EXPECT_FALSE(basename(p, h).empty());
    }
  }
}

// For a path whose last component has no separator after it, concat of its
// dirname and basename names the same place (up to normalisation).
TEST(PathTextProperties, ConcatOfDirnameAndBasenameOnPosix) {
  // Only paths with a / and a last component after it are joined. For example a/. splits into a
  // and ., rejoins as a/., and both sides normalize to a.
  for (const std::string& p : short_paths()) {
    if (p.empty() || p.back() == '/' || p.find('/') == std::string::npos)
      continue;
    SCOPED_TRACE(trace_of(kPosix, p));
    EXPECT_EQ(normalize(concat(dirname(p, kPosix), basename(p, kPosix), kPosix),
                        kPosix),
              normalize(p, kPosix));
  }
}

// concat adds at most one separator: the result is dir unchanged, then nothing or one separator,
// then n.
TEST(PathTextProperties, ConcatAppendsNameUnchanged) {
  for (HostKind h : {kPosix, kWindows, kCygwin}) {
    for (const std::string& d : short_paths()) {
      SCOPED_TRACE(trace_of(h, d, "n"));
      const Bytes c = concat(d, "n", h);
      ASSERT_GE(c.size(), d.size() + 1);
      EXPECT_EQ(c.substr(0, d.size()), d);
      EXPECT_EQ(c.back(), 'n');
      EXPECT_LE(c.size(), d.size() + 2);
    }
  }
}

// Components that only begin with dots, such as .b, ..c and ..., are names; only empty, . and ..
// components make a path not plain.
TEST(PathText, IsPlainAbsolute) {
  struct Case {
    const char* p;
    bool plain;
  } cases[] = {
      {"/a", true},     {"/a/b", true},    {"/a/.b/..c/...", true},
      {"/", false},     {"//", false},     {"", false},
      {"a/b", false},   {"/a/", false},    {"/a//b", false},
      {"/a/./b", false}, {"/a/..", false}, {"/./a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(is_plain_absolute(c.p), c.plain);
  }
}

// Long paths are looked at sixteen slashes at a time: a component that is
// empty, "." or "..", or only begins with a dot, is told apart at every
// place, as a reading component by component tells it.
TEST(PathText, IsPlainAbsoluteAtEveryPlaceOfALongPath) {
  // The reference splits after the leading slash and rejects any empty, . or .. component.
  auto plain_by_components = [](const std::string& p) {
    if (p.size() < 2 || p[0] != '/' || p.back() == '/') return false;
    for (size_t from = 1; from <= p.size();) {
      size_t slash = p.find('/', from);
      if (slash == std::string::npos) slash = p.size();
      const std::string c = p.substr(from, slash - from);
      if (c.empty() || c == "." || c == "..") return false;
      from = slash + 1;
    }
    return true;
  };
  // Lengths up to 50 cover paths shorter than the 17 bytes the block scan needs, several full
  // 16-byte blocks, and every place the last, overlapping block can fall.
  for (size_t length = 2; length <= 50; ++length) {
    // /abcd/abcd/... cut to `length` bytes, and the same with a component
    // changed at each place.
    std::string base;
    while (base.size() < length) base += "/abcd";
    base.resize(length);
    // A base ending in / would not be plain, so its last byte becomes z.
    if (base.back() == '/') base.back() = 'z';
    for (size_t at = 1; at < length; ++at) {
      for (const char* change : {"/", ".", "./", "../", ".x", "..x"}) {
        std::string p = base;
        // The change replaces at most the bytes that are left, and the resize cuts off what
        // overflows, so near the end ../ may survive only as . or ..
        p.replace(at, std::min(strlen(change), length - at), change);
        p.resize(length);
        SCOPED_TRACE(p);
        EXPECT_EQ(is_plain_absolute(p), plain_by_components(p));
      }
    }
    SCOPED_TRACE(base);
    // The unchanged base is plain at every length.
    EXPECT_TRUE(is_plain_absolute(base));
  }
}

}  // namespace
}  // namespace vostc
