/*
 * Converts the wide arguments and the environment block to UTF-8 arrays in the arena and hands
 * them to run. Entries beginning with '=' are kept out of environ; passed_through_entries returns
 * them once run_windows has stored them.
 */
#include "launcher/process_windows.h"

#include <windows.h>

#include "base/arena.h"
#include "base/array.h"
#include "base/utf16.h"
#include "launcher/launcher.h"

namespace vostc {

namespace {

Slice<Bytes> drive_entries;

const uint16_t* units(const wchar_t* s) {
  return reinterpret_cast<const uint16_t*>(s);
}

}  // namespace

Slice<Bytes> passed_through_entries() { return drive_entries; }

void run_windows(int argc, wchar_t** argv) {
  char** args = arena().allocate_array<char*>(static_cast<size_t>(argc) + 1);
  for (int i = 0; i < argc; ++i)
    args[i] = const_cast<char*>(utf8_of_utf16(units(argv[i]), wcslen(argv[i])).data());
  args[argc] = nullptr;
  // The block is the system's own: NAME=VALUE strings one after the other,
  // ended by an empty one.
  const wchar_t* block = GetEnvironmentStringsW();
  size_t count = 0;
  // This first pass counts the entries so both arrays can be sized; environ gets one extra slot
  // for its closing null.
  for (const wchar_t* e = block; e != nullptr && *e != 0; e += wcslen(e) + 1)
    ++count;
  char** environ = arena().allocate_array<char*>(count + 1);
  Bytes* drives = arena().allocate_array<Bytes>(count);
  size_t variables = 0, drive_count = 0;
  for (const wchar_t* e = block; e != nullptr && *e != 0; e += wcslen(e) + 1) {
    const Bytes entry = utf8_of_utf16(units(e), wcslen(e));
    if (entry[0] == '=') {
      drives[drive_count++] = entry;
    } else {
      environ[variables++] = const_cast<char*>(entry.data());
    }
  }
  environ[variables] = nullptr;
  // Stored before run is called, so passed_through_entries sees the filled slice during the run.
  drive_entries = Slice<Bytes>(drives, drive_count);
  run(argc, args, environ);
}

}  // namespace vostc
