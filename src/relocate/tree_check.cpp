#include "relocate/tree_check.h"

#include "system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "env/fallback_rewriter.h"
#include "region/format.h"
#include "relocate/quoted_bytes.h"
#include "relocate/slots.h"

namespace vostc::relocate {

namespace {

std::string text_of(Bytes b) { return std::string(b.data(), b.size()); }

// A path as the report shows it: as it is, unless a byte in it would break
// or hide in the line.
std::string shown(std::string_view path) {
  const bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\177';
  });
  return plain ? std::string(path) : quoted_bytes(path);
}

// What stat says of `path`, or the errno it failed with. A path holding a
// NUL byte is one the launcher hands to the system cut short, and it
// stops on it as on a missing file.
struct Look {
  int error = 0;
  struct stat st {};
};

Look look(const std::string& path) {
  Look l;
  if (path.find('\0') != std::string::npos) {
    l.error = ENOENT;
  } else if (::fstatat(AT_FDCWD, path.c_str(), &l.st, 0) != 0) {
    l.error = errno;
  }
  return l;
}

bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

bool is_directory(const std::string& path) {
  const Look l = look(path);
  return l.error == 0 && S_ISDIR(l.st.st_mode);
}

// How a path the launcher would use fails to be there, or nothing.
std::optional<std::string> absent(const Look& l) {
  if (l.error == 0) return std::nullopt;
  if (missing(l.error)) return std::string("does not exist");
  return std::string("cannot be looked at (") + std::strerror(l.error) + ")";
}

// The last field of the last operation `op`, as the launcher keeps only it.
const region::Field* last_field(const region::Region& region, region::Op op) {
  const region::Field* found = nullptr;
  for (const region::OwnedOperation& o : region.ops)
    if (o.op == op && !o.fields.empty()) found = &o.fields[0];
  return found;
}

class Checker {
 public:
  Checker(const std::string& name, const std::string& real_path,
          const region::Region& region, HostKind host, const std::string& privilege)
      : name_(name),
        region_(region),
        host_(host),
        rewriter_(expandFallback(region::kPlaceholderLength, real_path, host)),
        fallback_(text_of(rewriter_.install_root())),
        privilege_(privilege) {}

  std::vector<CheckLine> run() {
    // A privileged run stops at once where a slot is never relocated.
    if (!privilege_.empty() && unrelocated()) {
      problem(privilege_ + " not relocated; it refuses to run rather than take "
              "its store from beside its own file; relocate it to its store: "
              "vostc-relocate " + name_ + " STORE");
      return std::move(lines_);
    }
    check_store();
    check_chdir();
    check_target();
    return std::move(lines_);
  }

 private:
  void problem(const std::string& text) { lines_.push_back({true, name_ + ": " + text}); }
  void note(const std::string& text) {
    lines_.push_back({false, name_ + ": note: " + text});
  }

  // The text the launcher makes of a stored field.
  std::string placed(const region::Field& field) const {
    return text_of(rewriter_(field.text));
  }

  // Whether the field's path lies under a store found missing: its own
  // line would only say that again.
  bool under_missing_store(const region::Field& field) const {
    return store_missing_ && !field.slots.empty();
  }

  bool under_fallback(const region::Field& field) const {
    return field.text.find(kPlaceholder) != std::string::npos;
  }

  bool unrelocated() const {
    for (const region::OwnedOperation& op : region_.ops)
      for (const region::Field& field : op.fields)
        if (under_fallback(field)) return true;
    return false;
  }

  void check_store() {
    const SlotMap slots = map_slots(region_);
    if (slots.state == StoreState::kRecorded && !is_directory(region_.store)) {
      store_missing_ = true;
      problem("its store " + shown(region_.store) +
              " does not exist; install the store there, or relocate the "
              "launcher to where it is: vostc-relocate " + name_ + " STORE");
    }
    bool on_fallback = false;
    std::vector<std::string_view> in_place;
    for (const SlotRef& slot : slots.slots) {
      if (slot.text == kPlaceholder) {
        on_fallback = true;
      } else if (slots.state == StoreState::kInPlace &&
                 std::find(in_place.begin(), in_place.end(), slot.text) ==
                     in_place.end()) {
        in_place.push_back(slot.text);
      }
    }
    for (std::string_view text : in_place) {
      // Padding of NUL bytes ends the path where the system reads it.
      std::string path(text);
      path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
      // A relative store names a place only from the directory the run
      // is in: the paths under it are checked where that is known, except
      // in a privileged run, where its caller chooses that directory.
      if (!absolute(path) && !privilege_.empty()) {
        store_relative_ = true;
        problem("the store written in place, " + quoted_bytes(text) +
                ", is not an absolute path: a " + privilege_ +
                " refuses a target under it, and any other path under it names "
                "a place in its caller's working directory; relocate it to its "
                "store: vostc-relocate --from OLD " + name_ + " STORE");
        continue;
      }
      if (!absolute(path) || is_directory(path)) continue;
      store_missing_ = true;
      problem("the store written in place, " + quoted_bytes(text) +
              ", does not exist; install the store there, or relocate the "
              "launcher to where it is: vostc-relocate --from OLD " + name_ +
              " STORE");
    }
    if (on_fallback) {
      // A tree moved whole runs on its fallback by design: only a
      // fallback that is not there will fail.
      const std::string beside = fallback_beside(host_);
      if (is_directory(fallback_)) {
        note("not relocated; it falls back on the store " + shown(fallback_) +
             " (" + beside + " beside its own file), which exists");
      } else {
        store_missing_ = true;
        problem("not relocated; it falls back on the store " +
                shown(fallback_) +
                " (" + beside + " beside its own file), which does not exist; "
                "relocate it to its store: vostc-relocate " + name_ + " STORE");
      }
    }
  }

  void check_chdir() {
    const region::Field* field = last_field(region_, region::Op::Chdir);
    if (field == nullptr) return;
    has_chdir_ = true;
    const std::string dir = placed(*field);
    // Expansion at run time gives it what the caller's environment holds.
    if (dir.find('$') != std::string::npos) {
      note("its chdir directory " + shown(dir) +
           " takes a variable from the environment it runs in; not checked");
      return;
    }
    if (under_missing_store(*field)) return;
    if (!absolute(dir)) {
      note("its chdir directory " + shown(dir) +
           " is relative to the caller's working directory; not checked");
      return;
    }
    const Look l = look(dir);
    if (auto why = absent(l)) {
      chdir_failed_ = true;
      problem("its chdir directory " + shown(dir) + " " + *why +
              "; create it, or remake the launcher with another chdir");
    } else if (!S_ISDIR(l.st.st_mode)) {
      chdir_failed_ = true;
      problem("its chdir directory " + shown(dir) +
              " is not a directory; remake the launcher with another chdir");
    } else {
      chdir_ = dir;
    }
  }

  void check_target() {
    const region::Field* field = last_field(region_, region::Op::Target);
    if (field == nullptr || field->text.empty()) {
      problem("its manifest names no target; remake the launcher with one");
      return;
    }
    if (under_missing_store(*field)) return;
    std::string target = placed(*field);
    const std::string where =
        under_fallback(*field) ? " (under the fallback store)" : "";
    // The launcher changes directory first, so a relative target is found
    // from there, or from the caller's working directory; a privileged run
    // runs none.
    if (!absolute(target) && !privilege_.empty()) {
      if (!(store_relative_ && !field->slots.empty()))
        problem("its target " + shown(target) + " is not an absolute path, "
                "which a " + privilege_ + " will not run; remake the launcher "
                "with an absolute target");
      return;
    }
    if (!absolute(target)) {
      if (chdir_failed_) return;
      if (!has_chdir_) {
        note("its target " + shown(target) +
             " is relative to the caller's working directory; not checked");
        return;
      }
      if (chdir_.empty()) {
        note("its target " + shown(target) +
             " is relative to its chdir directory, which is not checked; "
             "not checked");
        return;
      }
      target = chdir_ + dir_sep_char(host_) + target;
    }
    const std::string fix =
        field->slots.empty()
            ? "install it, or remake the launcher with the program's path"
            : "install it in the store, or relocate the launcher to the "
              "store that holds it";
    const Look l = look(target);
    if (auto why = absent(l)) {
      problem("its target " + shown(target) + where + " " + *why + "; " + fix);
    } else if (!S_ISREG(l.st.st_mode)) {
      problem("its target " + shown(target) + where +
              " is not a regular file; " + fix);
    } else if ((l.st.st_mode & 0111) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o",
                    static_cast<unsigned>(l.st.st_mode & 07777));
      problem("its target " + shown(target) + where +
              " is not executable (mode " + mode + "); chmod +x it");
    }
  }

  // Whether `path` names one place whatever directory a run is in: on
  // Windows a drive's root or a server's share begins it.
  //   "/a" => true, "a" => false; Windows: C:\a, \\srv\s => true,
  //   C:a, \a, a => false
  bool absolute(std::string_view path) const {
    if (!is_windows(host_)) return !path.empty() && path[0] == '/';
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    return (path.size() >= 3 && path[1] == ':' && sep(path[2])) ||
           (path.size() >= 2 && sep(path[0]) && sep(path[1]));
  }

  const std::string& name_;
  const region::Region& region_;
  const HostKind host_;
  const FallbackRewriter rewriter_;
  const std::string fallback_;
  const std::string& privilege_;
  std::vector<CheckLine> lines_;
  bool store_missing_ = false;
  bool store_relative_ = false;
  bool has_chdir_ = false;
  bool chdir_failed_ = false;
  std::string chdir_;  // the chdir directory, once found to be one
};

}  // namespace

std::string privilege_of(unsigned mode, bool nosuid, bool capabilities) {
  // Without group execute, the set-group-ID bit marks a file for mandatory
  // locking, not for a change of group.
  if (nosuid) return "";
  if ((mode & S_ISUID) != 0) return "set-user-ID launcher";
  if ((mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP))
    return "set-group-ID launcher";
  if (capabilities) return "launcher with file capabilities";
  return "";
}

std::vector<CheckLine> check_launcher(const std::string& name,
                                      const std::string& real_path,
                                      const region::Region& region,
                                      bool windows,
                                      const std::string& privilege,
                                      HostKind host) {
  // Only the system a launcher runs on can look at its paths.
  if (windows != is_windows(host))
    return {{false, name + (windows ? ": note: a Windows launcher" : ": note: a launcher for POSIX systems") +
                        "; its paths are not checked on this system"}};
  return Checker(name, real_path, region, host, privilege).run();
}

}  // namespace vostc::relocate
