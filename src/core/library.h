// Shared libraries opened on first use rather than at start, for the parts of
// the program that only some commands need.
#pragma once

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace budgora {

// A library opened for the rest of the run (never closed), or why it could not
// be: the loader's reason, which names the library, or the first missing symbol.
class Library {
 public:
  explicit Library(const char* soname) : name_(soname) {
    handle_ = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle_) return;
    const char* why = ::dlerror();
    failure_ = why ? why : std::string("cannot load ") + soname;
  }

  // Sets `fn` to the library's function `symbol`; a missing one becomes the failure.
  template <class F>
  void bind(F& fn, const char* symbol) {
    fn = handle_ ? reinterpret_cast<F>(::dlsym(handle_, symbol)) : nullptr;
    if (!fn && failure_.empty()) failure_ = name_ + " lacks " + symbol;
  }

  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  std::string name_;
  void* handle_ = nullptr;
  std::string failure_;
};

}  // namespace budgora
