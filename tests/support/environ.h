// A process environment as `environ` presents it: a null-terminated array
// of NUL-terminated strings, kept alive with the object.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace vostc::testing {

class Environ {
 public:
  Environ(std::initializer_list<std::string> entries) : entries_(entries) {
    for (const std::string& e : entries_) pointers_.push_back(e.c_str());
    pointers_.push_back(nullptr);
  }
  const char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<const char*> pointers_;
};

}  // namespace vostc::testing
