// Owns strings that views elsewhere point into, at stable addresses.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace vostc {

class StringArena {
 public:
  // The kept string is NUL-terminated right after the view, so views made
  // here can go to the system as C strings.
  std::string_view keep(std::string s) {
    return strings_.emplace_back(std::move(s));
  }

 private:
  std::deque<std::string> strings_;
};

}  // namespace vostc
