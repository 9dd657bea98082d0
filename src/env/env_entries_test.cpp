// The environment map holds pointers to the entries where they are; these
// tests check that what it renders and looks up is still what the entries
// say, in large environments and after duplicates and growth.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "env/env_map.h"
#include "env/fallback.h"
#include "region/operation.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

using namespace std::string_literals;

std::vector<const char*> c_env(const std::vector<std::string>& entries) {
  std::vector<const char*> out;
  for (const std::string& e : entries) out.push_back(e.c_str());
  out.push_back(nullptr);
  return out;
}

TEST(EnvEntries, SeedingKeepsFirstPlacesAndLastValues) {
  const std::vector<std::string> env = {
      "A=1", "noequals", "=empty", "B=", "C=x=y", "A=2", "=again", "D=4"};
  const EnvMap map = seedEnvMap(c_env(env).data(), false);
  EXPECT_EQ(strings(map.render()),
            (std::vector<std::string>{"A=2", "=again", "B=", "C=x=y", "D=4"}));
  struct Case {
    std::string name;
    const char* value;  // null: unbound
  } cases[] = {{"A", "2"},          {"", "again"},    {"B", ""},
               {"C", "x=y"},        {"noequals", nullptr}, {"C=x", nullptr},
               {"A=2", nullptr},    {"D\0"s, nullptr}, {"E", nullptr}};
  // Views handed out earlier stay valid.
  const Bytes* first = map.find("A");
  const Bytes* second = map.find("C");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, "2");
  EXPECT_EQ(*second, "x=y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes* value = map.find(c.name);
    ASSERT_EQ(value != nullptr, c.value != nullptr);
    if (value != nullptr) {
      EXPECT_EQ(*value, c.value);
    }
  }
}

// NAME_<i>=<i>, built by appending (GCC 12 warns wrongly about "a" + b
// in loops).
std::string numbered(std::string_view name, int i) {
  std::string s(name);
  s += std::to_string(i);
  return s;
}

TEST(EnvEntries, ManyNamesWithACommonPrefixAreAllFound) {
  std::vector<std::string> env;
  for (int i = 0; i < 5000; ++i)
    env.push_back(numbered("BENCH_", i) + "=" + std::to_string(i));
  env.push_back("BENCH_17=again");
  EnvMap map = seedEnvMap(c_env(env).data(), false);
  ASSERT_EQ(map.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    Bytes value;
    ASSERT_TRUE(map.lookup(numbered("BENCH_", i), value)) << i;
    EXPECT_EQ(value, i == 17 ? "again" : std::to_string(i));
  }
  EXPECT_EQ(map.render()[17], "BENCH_17=again");
  EXPECT_FALSE(map.find("BENCH_5000"));
}

TEST(EnvEntries, GrowingPastTheSeedKeepsOrderAndBindings) {
  const std::vector<std::string> inherited = {"FIRST=1"};
  EnvMap map = seedEnvMap(c_env(inherited).data(), false);
  std::vector<std::string> added;
  for (int i = 0; i < 300; ++i)
    added.push_back(numbered("N", i) + "=" + std::to_string(i));
  for (const std::string& e : added) map.set(e, e.find('='));
  map.set("FIRST=again", 5);
  const std::vector<std::string_view> rendered = svs(map.render());
  ASSERT_EQ(rendered.size(), 301u);
  EXPECT_EQ(rendered[0], "FIRST=again");
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(rendered[i + 1], added[i]);
    const Bytes* value = map.find(numbered("N", i));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, std::to_string(i));
  }
}

TEST(EnvEntries, SettingsMayHoldNulBytes) {
  const std::vector<std::string> inherited = {"A=1"};
  EnvMap map = seedEnvMap(c_env(inherited).data(), false);
  const std::string padded = "P=/store\0\0\0/lib"s;
  map.set(padded, 1);
  EnvEntries env = map.take_entries();
  ASSERT_EQ(env.size(), 2u);
  EXPECT_EQ(env[0], "A=1");
  EXPECT_EQ(env[1], padded);
  EXPECT_EQ(env.views()[1].size(), padded.size());
}

// rewrite_entries looks only at entries that were long when stored; it must
// agree with rewriting every entry, whatever replaced what.
TEST(EnvEntries, RewritingInPlaceAgreesWithRewritingEveryEntry) {
  const std::string p(86, '_');
  const std::vector<std::string> inherited = {
      "SHORT=x",         "LONG=" + p + "/lib",   "GROWS=short",
      "SHRINKS=" + p,    "GROWS=a:" + p,         "SHRINKS=short",
      "TWICE=" + p + p,  "ALMOST=" + std::string(85, '_') + "/x",
      p + "=named",      "TWICE=" + p + "/b",    "PLAIN=" + std::string(200, 'y')};
  // The root holds a run itself, so an entry rewritten twice would show it.
  const std::string launcher = "/opt/" + p + "/bin/vostc";
  for (std::size_t run_length : {86u, 5u}) {
    SCOPED_TRACE(run_length);
    const FallbackRewriter rewriter =
        expandFallback(run_length, launcher, HostKind::Posix);
    EnvMap map = seedEnvMap(c_env(inherited).data(), false);
    std::vector<std::string> expected;
    for (Bytes e : map.render()) expected.push_back(str(rewriter(e)));
    EnvEntries env = map.take_entries();
    rewrite_entries(rewriter, env);
    EXPECT_EQ(strings(env.views()), expected);
  }
}

// The same with entries the settings made, which carry their lengths: one
// replaced by a later one, one that shrinks, and bindings unset before
// and between them, whose places the list closes.
TEST(EnvEntries, RewritingMadeEntriesAgreesWithRewritingEveryEntry) {
  using region::Op;
  using region::Operation;
  const std::string p(86, '_');
  const std::vector<std::string> inherited = {
      "A=1", "GOES=" + p, "LONG=" + p + "/lib", "B=2", "ALSO_GOES=x"};
  const std::string launcher = "/opt/pkg/bin/vostc";
  const std::string made_twice = p + "/first";
  const std::string made_last = p + "/second:" + p;
  const std::string shrinks = p + "/long";
  const std::string with_nul = "x\0"s + p;
  for (std::size_t run_length : {86u, 5u}) {
    SCOPED_TRACE(run_length);
    const FallbackRewriter rewriter =
        expandFallback(run_length, launcher, HostKind::Posix);
    EnvMap map = seedEnvMap(c_env(inherited).data(), false);
    const Operation ops[] = {
        {Op::Unset, {"GOES", {}, {}}},
        {Op::Set, {"TWICE", made_twice, {}}},
        {Op::Set, {"LONG", shrinks, {}}},
        {Op::Unset, {"ALSO_GOES", {}, {}}},
        {Op::Set, {"NUL", with_nul, {}}},
        {Op::Set, {"TWICE", made_last, {}}},
        {Op::Set, {"LONG", "short", {}}},
        {Op::Set, {"NEW", p, {}}},
    };
    for (const Operation& op : ops) apply_env_operation(map, op, false);
    std::vector<std::string> expected;
    for (Bytes e : map.render()) expected.push_back(str(rewriter(e)));
    EnvEntries env = map.take_entries();
    rewrite_entries(rewriter, env);
    EXPECT_EQ(strings(env.views()), expected);
  }
}

// Seeding reads entries a word at a time: names and ends at every place
// in a word, entries at every alignment, short and long, agree with a
// byte-by-byte reading.
TEST(EnvEntries, EntriesAreReadTheSameAtEveryAlignment) {
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t name_length :
         {0u, 1u, 6u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 62u, 63u, 64u, 70u}) {
      for (std::size_t length : {name_length, name_length + 1, std::size_t{63},
                                 std::size_t{64}, std::size_t{65},
                                 name_length + 9, std::size_t{130}}) {
        if (length < name_length) continue;
        std::string entry(name_length, 'N');
        if (length > name_length) {
          entry += '=';
          entry.append(length - name_length - 1, 'v');
        }
        SCOPED_TRACE(std::to_string(offset) + " " + entry);
        // The entry placed at `offset` in a buffer, NUL-terminated.
        std::string buffer(offset, 'x');
        buffer += entry;
        buffer += '\0';
        buffer.append(16, 'y');
        const char* env[] = {buffer.data() + offset, nullptr};
        EnvMap map = seedEnvMap(env, false);
        const bool has_value = length > name_length;
        ASSERT_EQ(map.size(), has_value ? 1u : 0u);
        if (!has_value) continue;
        Bytes value;
        ASSERT_TRUE(map.lookup(entry.substr(0, name_length), value));
        EXPECT_EQ(value, entry.substr(name_length + 1));
        const EnvEntries taken = map.take_entries();
        EXPECT_EQ(taken.long_entries.size(), entry.size() >= 64 ? 1u : 0u);
      }
    }
  }
}

// Seeding reads the first words of an entry whole where they lie in one
// page: an entry that ends right before memory the process cannot read is
// read no further than its NUL byte, and found as any other.
TEST(EnvEntries, EntriesEndingWhereReadableMemoryEnds) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* const pages = static_cast<char*>(mmap(nullptr, 2 * page,
                                              PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  for (std::size_t name_length = 0; name_length <= 20; ++name_length) {
    for (const std::string value : {"", "=", "=v", "=value"}) {
      const std::string entry = std::string(name_length, 'N') + value;
      SCOPED_TRACE(entry);
      // The entry's NUL byte is the last byte of the readable page.
      char* const at = pages + page - entry.size() - 1;
      memcpy(at, entry.c_str(), entry.size() + 1);
      const char* env[] = {at, nullptr};
      EnvMap map = seedEnvMap(env, false);
      if (value.empty()) {
        EXPECT_EQ(map.size(), 0u);
        continue;
      }
      ASSERT_EQ(map.size(), 1u);
      Bytes found;
      ASSERT_TRUE(map.lookup(entry.substr(0, name_length), found));
      EXPECT_EQ(found, value.substr(1));
    }
  }
  munmap(pages, 2 * page);
}

// The environment's strings usually lie one after the other, and seeding
// then tells a short entry from where the next one begins; in any other
// layout it measures the entry, so every long one is still listed.
TEST(EnvEntries, LongEntriesAreListedWhereverTheNextEntryBegins) {
  const std::string long_value(70, 'v');
  // "S=short", "L=<70 v>", "T=x", one after the other as the kernel lays
  // them out.
  std::string block = "S=short"s + '\0' + "L=" + long_value + '\0' + "T=x" + '\0';
  const char* const s = block.data();
  const char* const l = s + 8;
  const char* const t = l + 3 + long_value.size();
  struct Case {
    const char* name;
    std::vector<const char*> env;
    std::vector<std::string> long_names;
  } cases[] = {
      {"one after the other", {s, l, t}, {"L"}},
      {"in reverse order", {t, l, s}, {"L"}},
      {"the same entry twice", {l, l, s}, {"L"}},
      // A later entry beginning inside a long one, with no NUL byte before
      // it, does not make it short.
      {"inside the long one", {l, l + 40, s}, {"L"}},
      {"short ones only", {s, t}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> env = c.env;
    env.push_back(nullptr);
    EnvMap map = seedEnvMap(env.data(), false);
    const EnvEntries taken = map.take_entries();
    std::vector<std::string> long_names;
    for (uint32_t i : taken.long_entries) {
      const std::string entry = taken.entries[i];
      const std::string name = entry.substr(0, entry.find('='));
      if (std::find(long_names.begin(), long_names.end(), name) == long_names.end())
        long_names.push_back(name);
    }
    EXPECT_EQ(long_names, c.long_names);
  }
}

}  // namespace
}  // namespace vostc
