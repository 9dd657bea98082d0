// Writes the manual pages of the tools and of the manifest format into the
// directory named by its one argument, from the texts the tools print for
// --help, so that a page cannot say what the help does not.
#include <cstdio>
#include <fstream>
#include <string>

#include "make/help.h"
#include "relocate/options.h"
#include "toolkit/help_page.h"

namespace {

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "vostc-manuals: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vostc-manuals DIR\n");
    return 2;
  }
  using vostc::toolkit::to_manual;
  const std::string dir = argv[1];
  const std::string make_help = vostc::make::help_text();
  const std::string manifest_help = vostc::make::manifest_help_text();
  const std::string relocate_help(vostc::relocate::help_text());
  const bool ok =
      write(dir + "/vostc-make.1",
            to_manual({"vostc-make", 1, "write a manifest into a copy of a launcher",
                       VOSTC_VERSION, make_help,
                       "vostc-relocate(1), vostc-manifest(5)"})) &&
      write(dir + "/vostc-relocate.1",
            to_manual({"vostc-relocate", 1, "write the install store into launchers",
                       VOSTC_VERSION, relocate_help,
                       "vostc-make(1), vostc-manifest(5)"})) &&
      write(dir + "/vostc-manifest.5",
            to_manual({"vostc-manifest", 5, "what a vostc launcher does, row by row",
                       VOSTC_VERSION, manifest_help,
                       "vostc-make(1), vostc-relocate(1)"}));
  return ok ? 0 : 1;
}
