// One row of a launcher's manifest, as a line of a manifest file or an
// option of vostc-make gives it: a keyword and its fields, checked and
// turned into the operation the manifest region stores.
//
//   target TEMPLATE             the program to run; a plain path, without
//                               '$' or spaces, which no $NAME expands in
//   set NAME TEMPLATE           NAME = the expansion of TEMPLATE
//   set-default NAME TEMPLATE   the same, only where NAME is unbound
//   set-if-empty NAME TEMPLATE  the same, where NAME is unbound or empty
//   unset NAME
//   prefix NAME SEP TEMPLATE    the value in front of NAME's, joined by SEP
//   suffix NAME SEP TEMPLATE    the value behind NAME's, joined by SEP
//   add-flag ARG                one argument before the caller's
//   append-flag ARG             one argument after the caller's
//   argv0 target|invoked|WORD   the program's argument 0
//   chdir TEMPLATE              the directory the program starts in
//   clear-env [NAME...]         every variable bound so far unbound, but
//                               the NAMEs (separated by single spaces); a
//                               NAME ending in '*' keeps each name it begins
//
// A NAME may be anything but empty, and may not hold '=', a blank or a
// control byte. SEP and an argv0 WORD are stored as they stand. A target is
// absolute (for a POSIX or a Windows launcher, target_kind_fault telling
// which) or begins with @STORE@, and holds no '$'; a flag and a directory
// are not empty. Whether a row comes from a manifest line or an option, no
// field holds a carriage return, only the last holds a newline, none begins
// with a space, only the last holds one, no line of the last ends in a
// blank, and only set's TEMPLATE and clear-env's names, which a row may
// leave out, are empty: --show prints every launcher as rows that
// vostc-make takes back.
//
// @STORE@ in a target, TEMPLATE or ARG stands for the install store: it is
// stored as a slot of 86 '_' bytes, its offset recorded, for vostc-relocate
// or an installer to overwrite with the store's path. It must stand for a
// whole path prefix:
//   - at the start of the text or after a byte that is not '/' or '_', and
//     in a TEMPLATE not right after a $NAME reference, which would swallow it;
//   - at the end of the text or of one of its lines, or before '/', '\\',
//     ':' or a space (kStoreNotAfter, kStoreBefore).
// No other run of 86 or more '_' bytes may appear in any field, since an
// installer that overwrites such runs in place would take it for a slot.
//
//   set PATH @STORE@/bin:$PATH => Set {"PATH"}, {86 '_' + "/bin:$PATH", slots {0}}
//   target /bin/$X             => error: the target holds '$'
//   target C:\Program Files\x  => Target {"C:\Program Files\x"}
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "region/codec.h"

namespace vostc::manifest {

inline constexpr std::string_view kStoreToken = "@STORE@";
// The bytes @STORE@ may not follow, and those it may come before (it may
// also end the text): each one keeps it a whole path prefix.
inline constexpr std::string_view kStoreNotAfter = "/_";
inline constexpr std::string_view kStoreBefore = "/\\: ";

enum class Keyword {
  Name, Target, Set, SetDefault, SetIfEmpty, Unset, Prefix, Suffix, AddFlag, AppendFlag,
  Argv0, Chdir, ClearEnv,
};
inline constexpr Keyword kLastKeyword = Keyword::ClearEnv;

// The one table of the manifest's vocabulary: what a row and an option
// are called, how many fields they take and what each is, which the
// manifest parser, vostc-make's options, its help and vostc-relocate's
// --show and reports all read.
struct KeywordInfo {
  Keyword keyword;
  std::string_view word;    // as a manifest line spells it
  int fields;               // as many as a line or option gives
  std::string_view fields_usage;  // "NAME SEP TEMPLATE"
  // What each stored field is, for reports: "name", "separator",
  // "template", "path", "argument", "word".
  std::string_view field_names[3];
  bool names_variable;      // its first field is a variable's name
  // A manifest line may leave its last field out, which is then empty
  // (`set NAME`, `clear-env`); an option may not.
  bool last_optional;
  // What the row does, for the help and the manual pages.
  std::string_view summary;
};

// Every keyword, in the order the help and the manual pages list them.
std::span<const KeywordInfo> keywords();

// How a manifest line writes the row: "set NAME [TEMPLATE]".
std::string row_usage(const KeywordInfo& info);

// The bytes named for a reader: "/_" => "'/' or '_'", "a " => "'a' or a
// space".
std::string listed(std::string_view bytes);

// The keyword spelled `word` ("set-default"), if there is one.
const KeywordInfo* find_keyword(std::string_view word);
const KeywordInfo& keyword_info(Keyword keyword);

// The keyword of the row that makes `op`, and the row's words before its
// stored fields: "argv0 target" for Op::Argv0Target, "set" for Op::Set.
const KeywordInfo& keyword_of(region::Op op);
std::string row_words(region::Op op);

// A row that cannot be stored as written; the caller adds where it is.
class RowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks the word of a `name` row: letters, digits and ". _ + -", beginning
// with a letter or digit. Throws RowError.
void check_name_word(std::string_view word);

// Whether `path` is absolute for a Windows launcher: a drive and a
// separator (C:\x, d:/x), or a server and a share (\\server\share).
bool is_windows_absolute(std::string_view path);

// Why the stored `target` does not suit a launcher that is a Windows one
// (`windows`) or not: a Windows path for a POSIX launcher (/usr/x would be
// relative to the drive on Windows, and C:\x names nothing on POSIX), or
// nothing when it suits.
std::optional<std::string> target_kind_fault(const region::Field& target,
                                             bool windows);

// Why a Windows launcher cannot pass `word` as argument 0, which it puts
// first on its target's command line, in quotes where it holds a blank:
// a '"', or a '\' that would end it quoted, which the C runtime would read
// as escaping the closing quote and CommandLineToArgvW would not (the
// launcher refuses both when it runs). Nothing when it can.
std::optional<std::string> windows_argument0_fault(std::string_view word);

// The operation of a row other than `name`, from its fields as written,
// keyword_info(keyword).fields of them. Throws RowError.
region::OwnedOperation make_operation(Keyword keyword,
                                 const std::vector<std::string_view>& fields);

}  // namespace vostc::manifest
