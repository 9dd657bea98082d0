// vostc-manifest [--name NAME] MANIFEST OUTPUT
//
// Run by the build: writes the C++ text of the launcher's stored strings
// for MANIFEST to OUTPUT, or names the file and line of its first mistake
// and fails. NAME is the executable name the build was configured with,
// checked against the manifest's own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "manifest/manifest_file.h"
#include "manifest/manifest_source.h"

namespace {

bool read_file(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string expected_name;
  int first = 1;
  if (argc == 5 && std::string_view(argv[1]) == "--name") {
    expected_name = argv[2];
    first = 3;
  }
  if (argc - first != 2)
    return fail("usage: vostc-manifest [--name NAME] MANIFEST OUTPUT");
  const std::string manifest_path = argv[first], output_path = argv[first + 1];
  std::string text;
  if (!read_file(manifest_path, text))
    return fail(manifest_path + ": error: cannot read: " + std::strerror(errno));
  vostc::ManifestFile manifest;
  try {
    manifest = vostc::parse_manifest(text);
  } catch (const vostc::ManifestError& error) {
    std::string where = manifest_path;
    if (error.line() != 0) where += ":" + std::to_string(error.line());
    return fail(where + ": error: " + error.what());
  }
  if (first == 3 && manifest.name != expected_name)
    return fail(manifest_path + ": error: the build was configured for the "
                "name \"" + expected_name + "\" but the manifest says \"" +
                manifest.name + "\"; run cmake again");
  const std::string source =
      vostc::render_manifest_source(manifest, manifest_path);
  if (!write_file(output_path, source))
    return fail(output_path + ": error: cannot write: " + std::strerror(errno));
  return 0;
}
