/*
 * Checks option splitting on long, short, empty-valued and many-'=' words, then the exact
 * --version line.
 */
#include "toolkit/option_syntax.h"

#include <gtest/gtest.h>

namespace vostc::toolkit {
namespace {

TEST(CommandLine, ALongOptionTakesItsValueAfterAnEqualsSign) {
  struct Case {
    std::string_view arg, name;
    // An empty value, as in "--from=", must stay distinct from no value at all.
    std::optional<std::string_view> value;
  } cases[] = {
      {"--from=/a", "--from", "/a"}, {"--from", "--from", std::nullopt},
      {"--from=", "--from", ""},     {"--set=A=B", "--set", "A=B"},
      {"-o", "-o", std::nullopt},    {"-o=x", "-o=x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const OptionWord w = split_option(c.arg);
    EXPECT_EQ(w.name, c.name);
    EXPECT_EQ(w.value, c.value);
  }
  // Pins the manifest region version at 1.
  EXPECT_EQ(version_text("vostc-make"),
            "vostc-make (vostc) " VOSTC_VERSION ", manifest region version 1\n");
}

}  // namespace
}  // namespace vostc::toolkit
