// The environment map: seeding from the process environment and expansion
// of the manifest's settings.
#include "env/env_map.h"

#include <gtest/gtest.h>

#include "support/environ.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launch_manifest.h"
#include "support/bytes_print.h"
#include "support/manifests.h"
#include "support/placeholder.h"

namespace vostc {
namespace {

using testing::Environ;

// envList as a map from name to value, after checking that every entry has
// a '=' and every name is there once.
std::map<std::string, std::string> as_map(Slice<Bytes> list) {
  std::map<std::string, std::string> out;
  for (std::string_view entry : svs(list)) {
    const std::size_t eq = entry.find('=');
    EXPECT_NE(eq, std::string_view::npos) << entry;
    if (eq == std::string_view::npos) continue;
    const bool inserted =
        out.emplace(entry.substr(0, eq), entry.substr(eq + 1)).second;
    EXPECT_TRUE(inserted) << "name listed twice: " << entry.substr(0, eq);
  }
  return out;
}

// Every entry must be followed by a NUL byte in memory, since execve gets
// the entries where they are.
void expect_nul_terminated(Slice<Bytes> list) {
  for (std::string_view entry : svs(list))
    EXPECT_EQ(entry.data()[entry.size()], '\0') << entry;
}

std::string value_of(const EnvMap& map, std::string_view name) {
  const Bytes* v = map.find(name);
  EXPECT_NE(v, nullptr) << "unbound: " << name;
  return v ? str(*v) : std::string("<unbound>");
}

// prefix followed by the decimal digits of i (built with append, which
// GCC 12 does not mistake for an overlapping copy as it does "x" + string).
std::string numbered(std::string prefix, int i) {
  prefix += std::to_string(i);
  return prefix;
}

// --- seedEnvMap --------------------------------------------------------------

TEST(SeedEnvMapTest, EntriesAreSplitAtTheFirstEquals) {
  Environ env = {"A=x=y", "NAME=", "=x", "B=1", "C==", "D=a b\tc\n"};
  EnvMap map = seedEnvMap(env.get(), false);
  EXPECT_EQ(map.size(), 6u);
  EXPECT_EQ(value_of(map, "A"), "x=y");
  EXPECT_EQ(value_of(map, "NAME"), "");
  EXPECT_EQ(value_of(map, ""), "x");  // the empty name is valid
  EXPECT_EQ(value_of(map, "B"), "1");
  EXPECT_EQ(value_of(map, "C"), "=");
  EXPECT_EQ(value_of(map, "D"), "a b\tc\n");
  EXPECT_EQ(strings(map.render()),
            (std::vector<std::string>{"A=x=y", "NAME=", "=x", "B=1", "C==",
                                      "D=a b\tc\n"}));
  expect_nul_terminated(map.render());
}

TEST(SeedEnvMapTest, EntriesWithoutEqualsAreSkipped) {
  Environ env = {"NOEQ", "A=1", "", "ALSO_NOEQ", "B=2"};
  EnvMap map = seedEnvMap(env.get(), false);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find("NOEQ"), nullptr);
  EXPECT_EQ(map.find("ALSO_NOEQ"), nullptr);
  EXPECT_EQ(map.find(""), nullptr);
  EXPECT_EQ(strings(map.render()), (std::vector<std::string>{"A=1", "B=2"}));
}

TEST(SeedEnvMapTest, LaterDuplicateWinsAndKeepsTheFirstPlace) {
  Environ env = {"A=1", "B=2", "A=2", "C=3", "A=3"};
  EnvMap map = seedEnvMap(env.get(), false);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(value_of(map, "A"), "3");
  EXPECT_EQ(strings(map.render()),
            (std::vector<std::string>{"A=3", "B=2", "C=3"}));
}

TEST(SeedEnvMapTest, NamesAreComparedByteForByte) {
  Environ env = {"PATH=a", "Path=b", "path=c", "PATH =d", "\xC3\xA9=e"};
  EnvMap map = seedEnvMap(env.get(), false);
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(value_of(map, "PATH"), "a");
  EXPECT_EQ(value_of(map, "Path"), "b");
  EXPECT_EQ(value_of(map, "path"), "c");
  EXPECT_EQ(value_of(map, "PATH "), "d");
  EXPECT_EQ(value_of(map, "\xC3\xA9"), "e");
  EXPECT_EQ(map.find("PAT"), nullptr);
  EXPECT_EQ(map.find("PATHX"), nullptr);
}

TEST(SeedEnvMapTest, SecureOrNullEnvironmentCountsAsEmpty) {
  Environ env = {"A=1", "PATH=/usr/bin"};
  EXPECT_EQ(seedEnvMap(env.get(), true).size(), 0u);
  EXPECT_EQ(seedEnvMap(env.get(), true).find("A"), nullptr);
  EXPECT_EQ(seedEnvMap(nullptr, false).size(), 0u);
  EXPECT_EQ(seedEnvMap(nullptr, true).size(), 0u);
  EXPECT_TRUE(seedEnvMap(nullptr, false).render().empty());
  Environ empty = {};
  EXPECT_EQ(seedEnvMap(empty.get(), false).size(), 0u);
}

TEST(SeedEnvMapTest, ManyEntriesStayFindableInTheirOrder) {
  std::vector<std::string> entries;
  for (int i = 0; i < 2000; ++i)
    entries.push_back(numbered("V", i) + "=" + std::to_string(i * 7));
  std::vector<const char*> pointers;
  for (const std::string& e : entries) pointers.push_back(e.c_str());
  pointers.push_back(nullptr);
  EnvMap map = seedEnvMap(pointers.data(), false);
  ASSERT_EQ(map.size(), entries.size());
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(value_of(map, numbered("V", i)), std::to_string(i * 7));
  EXPECT_EQ(strings(map.render()), entries);
}

// Seeding hashes names some entries before it binds them; a later duplicate
// must still win at any distance from the first, and an entry without '='
// must be skipped wherever it stands. The result is checked against a plain
// model of the rule: bindings in order of first appearance, last value wins.
TEST(SeedEnvMapTest, DuplicatesAtAnyDistanceAndEntriesWithoutEquals) {
  for (int count : {1, 2, 15, 16, 17, 31, 32, 33, 70}) {
    for (int names : {1, 2, 15, 16, 17, 40}) {
      SCOPED_TRACE(std::to_string(count) + " entries over " +
                   std::to_string(names) + " names");
      std::vector<std::string> entries;
      for (int i = 0; i < count; ++i) {
        std::string entry = numbered("N", i % names);
        // Every fifth entry has no '=' and binds nothing.
        if (i % 5 != 4) entry += "=" + std::to_string(i);
        entries.push_back(entry);
      }
      std::vector<std::string> expected;
      for (const std::string& e : entries) {
        const std::size_t eq = e.find('=');
        if (eq == std::string::npos) continue;
        auto found = std::find_if(
            expected.begin(), expected.end(), [&](const std::string& x) {
              return x.substr(0, x.find('=')) == e.substr(0, eq);
            });
        if (found == expected.end()) {
          expected.push_back(e);
        } else {
          *found = e;
        }
      }
      std::vector<const char*> pointers;
      for (const std::string& e : entries) pointers.push_back(e.c_str());
      pointers.push_back(nullptr);
      EnvMap map = seedEnvMap(pointers.data(), false);
      EXPECT_EQ(strings(map.render()), expected);
      for (const std::string& e : expected)
        EXPECT_EQ(value_of(map, e.substr(0, e.find('='))),
                  e.substr(e.find('=') + 1));
    }
  }
}

TEST(EnvMapTest, GrowsPastItsCapacity) {
  EnvMap map(0);
  std::vector<std::string> entries;
  entries.reserve(100);
  for (int i = 0; i < 100; ++i) entries.push_back(numbered("N", i) + "=v");
  for (const std::string& e : entries) map.set(e, e.find('='));
  EXPECT_EQ(map.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_NE(map.find(numbered("N", i)), nullptr);
  EXPECT_EQ(map.find("N100"), nullptr);
}

// --- expandEnv with the real manifest ----------------------------------------

std::map<std::string, std::string> expand_manifest(const Environ& env) {
  EnvMap map = seedEnvMap(env.get(), false);
  auto list = expandEnv(map, testing::sample_settings());
  expect_nul_terminated(list);
  EXPECT_EQ(list.size(), map.size());
  auto result = as_map(list);
  // The map holds what the list shows.
  for (const auto& [name, value] : result) EXPECT_EQ(value_of(map, name), value);
  return result;
}

TEST(ExpandEnvTest, ManifestFromAnEmptyEnvironment) {
  Environ env = {};
  const std::map<std::string, std::string> expected = {
      {"CAML_LD_LIBRARY_PATH",
       P + "/i/vost-ecbbc26e/stublibs:" + P + "/i/vost-ecbbc26e/lib/stublibs:"},
      {"OCAMLPATH", P + "/i/vost-ecbbc26e/lib:"},
      {"MAN_PATH", P + "/i/vost-ecbbc26e/man:"},
      {"PATH", P + "/i/vost-ecbbc26e/bin::/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
      {"SHELL", "env -i /bin/bash --norc --noprofile"},
  };
  EXPECT_EQ(expand_manifest(env), expected);
}

TEST(ExpandEnvTest, ManifestFromASecureEnvironmentIsTheSame) {
  Environ env = {"PATH=/usr/bin:/bin", "FOO=bar"};
  EnvMap map = seedEnvMap(env.get(), true);
  auto list = as_map(expandEnv(map, testing::sample_settings()));
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(list["PATH"],
            P + "/i/vost-ecbbc26e/bin::/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
}

TEST(ExpandEnvTest, ManifestWithPathInherited) {
  Environ env = {"PATH=/usr/bin:/bin"};
  auto result = expand_manifest(env);
  EXPECT_EQ(result.size(), 5u);
  // Nothing is removed or de-duplicated.
  EXPECT_EQ(result["PATH"],
            P + "/i/vost-ecbbc26e/bin:/usr/bin:/bin:/usr/local/bin:/usr/bin:/bin:"
                "/usr/sbin:/sbin");
}

TEST(ExpandEnvTest, ManifestPutsPackageDirectoriesFirst) {
  Environ env = {"CAML_LD_LIBRARY_PATH=/c", "OCAMLPATH=/o", "MAN_PATH=/m",
                 "SHELL=/bin/zsh", "FOO=bar", "=empty-name"};
  auto result = expand_manifest(env);
  EXPECT_EQ(result["CAML_LD_LIBRARY_PATH"],
            P + "/i/vost-ecbbc26e/stublibs:" + P + "/i/vost-ecbbc26e/lib/stublibs:/c");
  EXPECT_EQ(result["OCAMLPATH"], P + "/i/vost-ecbbc26e/lib:/o");
  EXPECT_EQ(result["MAN_PATH"], P + "/i/vost-ecbbc26e/man:/m");
  EXPECT_EQ(result["SHELL"], "env -i /bin/bash --norc --noprofile");
  EXPECT_EQ(result["FOO"], "bar");
  EXPECT_EQ(result[""], "empty-name");
  // One entry per distinct inherited name plus the row names not among them.
  EXPECT_EQ(result.size(), 7u);
}

TEST(ExpandEnvTest, ManifestDoesNotRescanValues) {
  Environ env = {"PATH=$HOME:$$PATH", "HOME=/home/u", "MAN_PATH=${X}"};
  auto result = expand_manifest(env);
  EXPECT_EQ(result["PATH"], P + "/i/vost-ecbbc26e/bin:$HOME:$$PATH"
                                ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
  EXPECT_EQ(result["MAN_PATH"], P + "/i/vost-ecbbc26e/man:${X}");
}

TEST(ExpandEnvTest, ManifestKeepsInheritedPlaceholderRuns) {
  // Placeholder runs in inherited text are the fallback's business, not
  // expandEnv's.
  Environ env = {"PATH=" + P + "/i/other/bin:/usr/bin"};
  auto result = expand_manifest(env);
  EXPECT_EQ(result["PATH"], P + "/i/vost-ecbbc26e/bin:" + P +
                                "/i/other/bin:/usr/bin:/usr/local/bin:/usr/bin:/bin:"
                                "/usr/sbin:/sbin");
}

// --- expandEnv with small settings -------------------------------------------

std::map<std::string, std::string> expand_with(
    const Environ& env, std::initializer_list<EnvSetting> rows,
    std::vector<std::string_view>* list_out = nullptr) {
  EnvMap map = seedEnvMap(env.get(), false);
  std::vector<EnvSetting> settings(rows);
  auto list = expandEnv(map, settings);
  expect_nul_terminated(list);
  if (list_out) *list_out = svs(list);
  return as_map(list);
}

TEST(ExpandEnvTest, ReferenceExamples) {
  Environ env = {"PATH=/p", "1X=one", "PATH_EXTRA=extra", "EMPTY="};
  auto r = expand_with(env,
                       {
                           {"T1", "a$"},
                           {"T2", "$/x"},
                           {"T3", "${PATH}"},
                           {"T4", "$$PATH"},
                           {"T5", "$1X"},
                           {"T6", "$PATH_EXTRA"},
                           {"T7", "$PATH-x"},
                           {"T8", "$PATH.old"},
                           {"T9", "P/bin:$UNBOUND"},
                           {"T10", "P/bin:$EMPTY"},
                           {"T11", "$PATH:$PATH"},
                       });
  EXPECT_EQ(r["T1"], "a$");
  EXPECT_EQ(r["T2"], "$/x");
  EXPECT_EQ(r["T3"], "${PATH}");
  EXPECT_EQ(r["T4"], "$/p");
  EXPECT_EQ(r["T5"], "one");
  EXPECT_EQ(r["T6"], "extra");
  EXPECT_EQ(r["T7"], "/p-x");
  EXPECT_EQ(r["T8"], "/p.old");
  EXPECT_EQ(r["T9"], "P/bin:");
  EXPECT_EQ(r["T10"], "P/bin:");
  EXPECT_EQ(r["T11"], "/p:/p");
  // An unbound reference binds nothing.
  EXPECT_EQ(r.count("UNBOUND"), 0u);
}

TEST(ExpandEnvTest, RowsSeeEarlierRowsAndTheirOwnOldValue) {
  Environ env = {"A=x"};
  auto r = expand_with(env,
                       {
                           {"A", "$A$A"},   // sees x, stores xx
                           {"B", "[$A]"},   // sees xx
                           {"A", "$A-$B"},  // sees xx and [xx]
                           {"C", "$C."},    // unbound: becomes bound to "."
                       });
  EXPECT_EQ(r["A"], "xx-[xx]");
  EXPECT_EQ(r["B"], "[xx]");
  EXPECT_EQ(r["C"], ".");
  EXPECT_EQ(r.size(), 3u);
}

TEST(ExpandEnvTest, ValuesAreNotRescanned) {
  Environ env = {"PATH=$HOME", "HOME=/home/u", "SELF=$SELF"};
  auto r = expand_with(env, {{"X", "$PATH"}, {"Y", "$SELF$SELF"}});
  EXPECT_EQ(r["X"], "$HOME");
  EXPECT_EQ(r["Y"], "$SELF$SELF");
}

TEST(ExpandEnvTest, ARowReplacesInPlaceAndNewRowsFollow) {
  Environ env = {"A=1", "B=2"};
  std::vector<std::string_view> list;
  expand_with(env, {{"C", "3"}, {"A", "one"}}, &list);
  EXPECT_EQ(strings(list), (std::vector<std::string>{"A=one", "B=2", "C=3"}));
}

TEST(ExpandEnvTest, EmptyNameAndEmptyTemplate) {
  Environ env = {"=old"};
  auto r = expand_with(env, {{"", "[$X]"}, {"E", ""}});
  EXPECT_EQ(r[""], "[]");
  EXPECT_EQ(r["E"], "");
  EXPECT_EQ(r.size(), 2u);
}

TEST(ExpandEnvTest, NoRowsRendersTheSeededMap) {
  Environ env = {"A=1", "NOEQ", "B=2"};
  std::vector<std::string_view> list;
  expand_with(env, {}, &list);
  EXPECT_EQ(strings(list), (std::vector<std::string>{"A=1", "B=2"}));
}

TEST(ExpandEnvTest, ListCountsDistinctNamesPlusNewRowNames) {
  Environ env = {"A=1", "A=2", "B=", "NOEQ", "PATH=/bin"};
  EnvMap map = seedEnvMap(env.get(), false);
  auto list = expandEnv(map, testing::sample_settings());
  // A, B and PATH, plus the four row names not among them.
  EXPECT_EQ(list.size(), 7u);
  auto r = as_map(list);
  EXPECT_EQ(r["A"], "2");
  EXPECT_EQ(r["B"], "");
  for (const char* name :
       {"CAML_LD_LIBRARY_PATH", "OCAMLPATH", "MAN_PATH", "PATH", "SHELL"})
    EXPECT_EQ(r.count(name), 1u) << name;
}

// A privileged run keeps what the manifest wrote ("::1" and
// ":/etc/localtime" are no search paths with holes), drops an empty ':'
// element only where a $NAME that expanded to nothing left it, unsets a
// variable whose setting, written only of $NAME references (and ':'
// between them), comes out empty (an empty search path is the working
// directory), and lets a prefix or suffix of a ':' list add only absolute
// elements. An unprivileged run keeps everything. OLD is bound to /o, E to
// the empty string; U is unbound.
TEST(ExpandEnvTest, SecureRunsDropOnlyWhatAbsentValuesLeave) {
  struct Case {
    Op op;
    const char *name, *sep, *text, *secure, *plain;
  } cases[] = {
      {Op::Set, "V", "", "::1", "::1", "::1"},
      {Op::Set, "V", "", ":/etc/localtime", ":/etc/localtime", ":/etc/localtime"},
      {Op::Set, "V", "", "http://[::1]:8080/", "http://[::1]:8080/",
       "http://[::1]:8080/"},
      {Op::Set, "V", "", "/s/bin:$U", "/s/bin", "/s/bin:"},
      {Op::Set, "V", "", "$U:/s/bin", "/s/bin", ":/s/bin"},
      {Op::Set, "V", "", "/a:$E:/b", "/a:/b", "/a::/b"},
      {Op::Set, "V", "", "/a::$U", "/a:", "/a::"},
      {Op::Set, "V", "", "$U::/a:$U", ":/a", "::/a:"},
      {Op::Set, "V", "", "x$U:y", "x:y", "x:y"},
      {Op::Set, "V", "", "$U$E", "<unbound>", ""},
      {Op::Set, "V", "", "$U", "<unbound>", ""},
      {Op::Set, "V", "", "$U:$E", "<unbound>", ":"},
      {Op::Set, "V", "", "$U::$E", "<unbound>", "::"},
      {Op::Set, "OLD", "", "$U", "<unbound>", ""},
      {Op::Set, "OLD", "", "$OLD$U", "/o", "/o"},
      {Op::Set, "E", "", "$E", "<unbound>", ""},
      {Op::Set, "V", "", "", "", ""},
      {Op::Set, "V", "", "$U/", "/", "/"},
      {Op::SetDefault, "V", "", "$U", "<unbound>", ""},
      {Op::SetDefault, "E", "", "$U", "", ""},
      {Op::Set, "V", "", "rel:$OLD", "rel:/o", "rel:/o"},
      {Op::SetDefault, "V", "", "/x:$U", "/x", "/x:"},
      {Op::Prefix, "OLD", ":", "lib/bin", "/o", "lib/bin:/o"},
      {Op::Prefix, "OLD", ":", "/p:rel:$U:/q", "/p:/q:/o", "/p:rel::/q:/o"},
      {Op::Suffix, "OLD", ":", "/s:", "/o:/s", "/o:/s:"},
      {Op::Prefix, "V", ":", "./x:~/y", "<unbound>", "./x:~/y"},
      {Op::Suffix, "V", ":", "$U", "<unbound>", "<unbound>"},
      // Another separator makes no search path: only the holes go.
      {Op::Prefix, "OLD", " ", "-I$U:/i", "-I:/i /o", "-I:/i /o"},
      {Op::Suffix, "OLD", ";", "$U:x", "/o;x", "/o;:x"},
  };
  for (const Case& c : cases) {
    for (bool secure : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.sep + " " + c.text +
                   (secure ? " (secure)" : " (plain)"));
      Environ env = {"OLD=/o", "E="};
      EnvMap map = seedEnvMap(env.get(), false);
      const Operation op =
          c.op == Op::Prefix || c.op == Op::Suffix
              ? Operation{c.op, {c.name, c.sep, c.text}}
              : Operation{c.op, {c.name, c.text, {}}};
      apply_env_operation(map, op, secure);
      Bytes value;
      const std::string got =
          map.lookup(c.name, value) ? str(value) : "<unbound>";
      EXPECT_EQ(got, secure ? c.secure : c.plain);
    }
  }
}

// A prefix or suffix takes out of the old value every element the added
// value holds, so that the element moves; only whole elements compare,
// byte for byte, at the row's separator, and a privileged run does the
// same with what it adds.
TEST(ExpandEnvTest, PrefixAndSuffixMoveAnElementAlreadyThere) {
  struct Case {
    Op op;
    const char *sep, *old, *text, *want;
  } cases[] = {
      {Op::Prefix, ":", "/usr/bin:/usr/local/bin", "/usr/local/bin",
       "/usr/local/bin:/usr/bin"},
      {Op::Suffix, ":", "/a:/b:/a", "/a", "/b:/a"},
      {Op::Prefix, ":", "/a::/b", "/b", "/b:/a:"},
      {Op::Prefix, ":", "/a:", "/a", "/a:"},
      {Op::Prefix, ":", "/a", "/a", "/a"},
      {Op::Prefix, ":", "/A:/a/", "/a", "/a:/A:/a/"},
      {Op::Prefix, ":", "/a:/b", "/b:/a", "/b:/a"},
      {Op::Prefix, ":", "/a:/b:/c:/d:/e:/f:/g", "/g:/f:/e", "/g:/f:/e:/a:/b:/c:/d"},
      {Op::Prefix, "::", "/a::/b", "/b", "/b::/a"},
      {Op::Prefix, "::", "/a:/b", "/b", "/b::/a:/b"},
      {Op::Suffix, ";", "C:\\a;C:\\b", "C:\\a", "C:\\b;C:\\a"},
      // Without a separator there are no elements.
      {Op::Prefix, "", "x", "x", "xx"},
  };
  for (const Case& c : cases) {
    for (bool secure : {true, false}) {
      SCOPED_TRACE(std::string(c.sep) + " " + c.old + " " + c.text +
                   (secure ? " (secure)" : " (plain)"));
      Environ env = {"OLD=x"};
      EnvMap map = seedEnvMap(env.get(), false);
      apply_env_operation(map, {Op::Set, {"V", c.old, {}}}, false);
      apply_env_operation(map, {c.op, {"V", c.sep, c.text}}, secure);
      Bytes value;
      ASSERT_TRUE(map.lookup("V", value));
      EXPECT_EQ(str(value), c.want);
    }
  }
}

}  // namespace
}  // namespace vostc
