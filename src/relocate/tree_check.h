// `vostc-relocate --check`: what would go wrong when an installed launcher
// runs, found before anyone runs it. It only looks: no file is opened for
// writing, no lock taken, nothing created.
//
// Every path is taken as the launcher would take it: the stored text with
// each run of 86 '_' replaced by the store beside the launcher's real file
// (../3), and the store written in (recorded or padded in place) as it is.
//
//   R/bin/py unrelocated, R/3 missing  => "R/bin/py: not relocated; it falls
//                                          back on the store /t/R/3 (../3
//                                          beside its own file), which does
//                                          not exist; relocate it ..."
//   target @STORE@/bin/x, x missing    => "L: its target /s/bin/x does not
//                                          exist; install it in the store,
//                                          or relocate ..."
//   chdir $HOME/work                   => "L: note: its chdir directory
//                                          $HOME/work takes a variable from
//                                          the environment it runs in; not
//                                          checked"
#pragma once

#include <string>
#include <vector>

#include "paths/path_text.h"
#include "region/codec.h"

namespace vostc::relocate {

struct CheckLine {
  bool problem;      // false: a note, which does not fail the check
  std::string text;  // one line, without its newline
};

// What makes a run of a launcher file of mode `mode` privileged, as the
// kernel does: set-ID bits, or file capabilities (`capabilities`: the file
// has some), on a file system that honours them (`nosuid`: it does not);
// empty
// where nothing does. Such a run takes no fallback and runs only an
// absolute target.
//   04755 => "set-user-ID launcher"   02755 => "set-group-ID launcher"
//   02745 (no group execute) => ""    0755 with capabilities =>
//   "launcher with file capabilities" 04755 on a nosuid mount => ""
std::string privilege_of(unsigned mode, bool nosuid, bool capabilities);

// The problems and notes of the launcher `name`, whose file is `real_path`
// and whose region is `region`, in the order a run meets them: its store,
// its working directory, its target. A privileged launcher (`privilege`,
// from privilege_of) is held to the rules of its runs. Its paths are
// those of `host`, the system the check runs on; a launcher made for the
// other kind of system (`windows`: a Windows one) gets a single note: its
// paths are not this system's to look at.
std::vector<CheckLine> check_launcher(const std::string& name,
                                      const std::string& real_path,
                                      const region::Region& region,
                                      bool windows,
                                      const std::string& privilege = "",
                                      HostKind host = HostKind::Posix);

}  // namespace vostc::relocate
