#include "manifest/manifest_file.h"

#include <gtest/gtest.h>

namespace vostc {
namespace {

const std::string P(86, '_');

TEST(ManifestFile, ReadsRowsInOrderWithSlotsInPlace) {
  ManifestFile m = parse_manifest(
      "# comment\n"
      "\n"
      "name tool-1.2+x\n"
      "set PATH @STORE@/bin:@STORE@/sbin:$PATH\n"
      "target @STORE@/libexec/tool\n"
      "set FLAGS --root=@STORE@ -x  two  spaces\n"
      "set ROOT @STORE@\n"
      "set EMPTY\n"
      "set PATH $PATH:/bin");  // no newline at the end
  EXPECT_EQ(m.name, "tool-1.2+x");
  EXPECT_EQ(m.target, P + "/libexec/tool");
  ASSERT_EQ(m.settings.size(), 5u);
  EXPECT_EQ(m.settings[0].name, "PATH");
  EXPECT_EQ(m.settings[0].value, P + "/bin:" + P + "/sbin:$PATH");
  EXPECT_EQ(m.settings[1].value, "--root=" + P + " -x  two  spaces");
  EXPECT_EQ(m.settings[2].value, P);
  EXPECT_EQ(m.settings[3].name, "EMPTY");
  EXPECT_EQ(m.settings[3].value, "");
  EXPECT_EQ(m.settings[4].value, "$PATH:/bin");
  EXPECT_EQ(m.slots, 6u);  // five @STORE@ and the placeholder itself
}

TEST(ManifestFile, NamesTheLineOfEachMistake) {
  const std::string head = "name t\ntarget /bin/t\n";
  struct Case {
    std::string text;
    std::size_t line;
    std::string message;
  } cases[] = {
      {"name t\n", 0, "no target line"},
      {"target /t\n", 0, "no name line"},
      {"", 0, "no name line"},
      {head + "name u\n", 3, "a second name line (the first is line 1)"},
      {head + "target /u\n", 3, "a second target line (the first is line 2)"},
      {head + "sett X y\n", 3,
       "unknown keyword \"sett\"; a line is name, target, set, a # comment "
       "or empty"},
      {head + " set X y\n", 3,
       "unknown keyword \"\"; a line is name, target, set, a # comment or "
       "empty"},
      {"name t\r\ntarget /t\n", 1,
       "carriage return; save the file with newline-only line ends"},
      {head + "set X a" + std::string(1, '\0') + "b\n", 3,
       "NUL byte; a stored string cannot hold one"},
      {"name\n", 1, "name needs a word"},
      {"name a/b\n", 1, "the name \"a/b\" holds '/'; use letters, digits and . _ + -"},
      {"name a b\n", 1, "the name \"a b\" holds a space; use letters, digits and . _ + -"},
      {"name -a\n", 1, "the name \"-a\" must begin with a letter or digit"},
      {"name vostc-relocate\n", 1,
       "the name vostc-relocate belongs to the relocation tool"},
      {"target\n", 1, "target needs a template"},
      {head + "set\n", 3, "set needs a variable name"},
      {head + "set A-B x\n", 3,
       "the variable name \"A-B\" holds '-'; use letters, digits and '_'"},
      {head + "set X y \n", 3,
       "the template ends in a blank, which would be stored but cannot be "
       "seen; remove it"},
      {head + "set X \n", 3,
       "the template ends in a blank, which would be stored but cannot be "
       "seen; remove it"},
      {head + "set X " + std::string(86, '_') + "\n", 3,
       "a run of 86 '_' bytes would be taken for a slot; write @STORE@ for "
       "the install store"},
      {head + "set X $Y@STORE@/a\n", 3,
       "@STORE@ right after a $NAME reference would be read as part of the "
       "variable's name"},
      {head + "set X $@STORE@\n", 3,
       "@STORE@ right after a $NAME reference would be read as part of the "
       "variable's name"},
      {head + "set X a_@STORE@\n", 3, "@STORE@ follows '_'; it must begin a path"},
      {head + "set X a/@STORE@\n", 3, "@STORE@ follows '/'; it must begin a path"},
      {"name t\ntarget @STORE@.exe\n", 2,
       "@STORE@ is followed by '.'; it must end the template or be followed "
       "by '/', ':' or a space"},
      {head + "set X @STORE@@STORE@\n", 3,
       "@STORE@ is followed by '@'; it must end the template or be followed "
       "by '/', ':' or a space"},
      {head + "set X @STORE@_x\n", 3,
       "@STORE@ is followed by '_'; it must end the template or be followed "
       "by '/', ':' or a space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_manifest(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vostc
