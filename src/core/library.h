// Shared libraries opened on first use rather than at start, for the parts of
// the program that only some commands need.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "core/err.h"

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

  // Refuses the library for a reason of the caller's (such as a failed
  // initialisation), unless there is a failure already.
  void refuse(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
  }

  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  std::string name_;
  void* handle_ = nullptr;
  std::string failure_;
};

// A table of a library's functions, opened and filled on first use and kept
// for the rest of the run (safe from any thread): `load` binds each function,
// and may refuse the library. A failure is remembered and given on every call.
template <class Api>
class LazyApi {
 public:
  using Load = void (*)(Library&, Api&);
  LazyApi(const char* soname, Load load) : soname_(soname), load_(load) {}

  Result<const Api*> get() {
    std::call_once(once_, [this] {
      Library lib(soname_);
      load_(lib, api_);
      failure_ = lib.failure();
    });
    if (!failure_.empty()) return fail(failure_);
    return &api_;
  }

 private:
  const char* soname_;
  Load load_;
  std::once_flag once_;
  Api api_;
  std::string failure_;
};

}  // namespace budgora
