// The manifest compiled from the default manifest file, checked against the
// launch manifest the launcher was designed with, byte for byte.
#include "launcher/launch_manifest.h"
#include "support/bytes_print.h"

#include <gtest/gtest.h>

namespace vostc {
namespace {

TEST(LaunchManifest, DefaultManifestIsTheLaunchersOwn) {
  const LaunchManifest& m = launch_manifest();
  const std::string P(86, '_');
  const std::string pkg = "/i/vost-ecbbc26e";
  EXPECT_EQ(m.placeholderPrefix, P);
  EXPECT_EQ(m.targetTemplate, P + pkg + "/bin/vostc.exe");
  EXPECT_EQ(m.targetTemplate.size(), 116u);
  const std::pair<std::string, std::string> rows[] = {
      {"CAML_LD_LIBRARY_PATH", P + pkg + "/stublibs:" + P + pkg +
                                   "/lib/stublibs:$CAML_LD_LIBRARY_PATH"},
      {"OCAMLPATH", P + pkg + "/lib:$OCAMLPATH"},
      {"MAN_PATH", P + pkg + "/man:$MAN_PATH"},
      {"PATH", P + pkg + "/bin:$PATH"},
      {"SHELL", "env -i /bin/bash --norc --noprofile"},
      {"PATH", "$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
  };
  const std::size_t sizes[] = {249, 117, 116, 112, 35, 50};
  ASSERT_EQ(m.envSettings.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.envSettings[i].name, rows[i].first);
    EXPECT_EQ(m.envSettings[i].value, rows[i].second);
    EXPECT_EQ(m.envSettings[i].value.size(), sizes[i]);
  }
  EXPECT_EQ(m.whereOption, "----where");
  EXPECT_EQ(m.envOption, "----env");
}

}  // namespace
}  // namespace vostc
