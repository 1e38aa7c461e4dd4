// Errors as values: a message, an optional sentinel identity, an optional typed
// payload (such as an HTTP failure) and an optional wrapped cause, so that a chain
// built by wrapping keeps what classification later asks about.
#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace budgora {

// A named error identity. Compared by address: declare one per condition as a
// global `inline const Sentinel ErrX{"..."}` and test with `err.is(ErrX)`.
struct Sentinel {
  const char* text;
};

class Err {
 public:
  explicit Err(std::string msg) : msg_(std::move(msg)) {}

  // An error that is the sentinel itself; its text is the sentinel's text.
  static Err of(const Sentinel& id) {
    Err e(id.text);
    e.id_ = &id;
    return e;
  }
  // An error with the sentinel's identity and a message of its own.
  static Err of(const Sentinel& id, std::string msg) {
    Err e(std::move(msg));
    e.id_ = &id;
    return e;
  }
  // An error that carries a typed value (retrievable with `as<T>()`).
  template <class T>
  static Err with(std::string msg, T payload) {
    Err e(std::move(msg));
    e.payload_ = std::move(payload);
    return e;
  }
  // Wraps `cause` under a new message (usually "context: " + cause.message()).
  static Err wrap(std::string msg, Err cause) {
    Err e(std::move(msg));
    e.cause_ = std::make_shared<const Err>(std::move(cause));
    return e;
  }
  // `cause` with its message, given one more identity.
  static Err mark(const Sentinel& id, Err cause) {
    Err e(cause.message());
    e.id_ = &id;
    e.cause_ = std::make_shared<const Err>(std::move(cause));
    return e;
  }
  // "prefix: cause" with the cause kept.
  static Err wrapf(const std::string& prefix, Err cause) {
    std::string m = prefix + ": " + cause.message();
    return wrap(std::move(m), std::move(cause));
  }
  // "prefix: cause" with the cause kept and the identity `id` on top.
  static Err wrapf(const Sentinel& id, const std::string& prefix, Err cause) {
    Err e = wrapf(prefix, std::move(cause));
    e.id_ = &id;
    return e;
  }

  const std::string& message() const { return msg_; }
  const Err* cause() const { return cause_.get(); }
  const Sentinel* id() const { return id_; }

  // True when this error or any error it wraps has the identity `s`.
  bool is(const Sentinel& s) const {
    for (const Err* e = this; e; e = e->cause())
      if (e->id_ == &s) return true;
    return false;
  }

  // The first payload of type T along the chain, or nullptr.
  template <class T>
  const T* as() const {
    for (const Err* e = this; e; e = e->cause())
      if (const T* p = std::any_cast<T>(&e->payload_)) return p;
    return nullptr;
  }

 private:
  std::string msg_;
  const Sentinel* id_ = nullptr;
  std::any payload_;
  std::shared_ptr<const Err> cause_;
};

// A result that must be looked at: dropping one is a compile error, since a
// failure nobody reads is a failure reported as success.
template <class T = void>
class [[nodiscard]] Result : public std::expected<T, Err> {
 public:
  using std::expected<T, Err>::expected;
  Result(std::expected<T, Err> e) : std::expected<T, Err>(std::move(e)) {}
};

namespace detail {
template <class T>
decltype(auto) takeValue(Result<T>& r) {
  if constexpr (std::is_void_v<T>)
    return;
  else
    return std::move(*r);
}
}  // namespace detail

}  // namespace budgora

// Returns the error of a Result from the enclosing function, else yields its
// value (nothing for Result<>): `auto id = TRY(a.accountID(ctx, c, word));`.
// A GNU statement expression, which g++ and clang both take, so that the
// value can be bound in the same line that passes the error up.
#define TRY(...)                                                              \
  ({                                                                          \
    auto try_result_ = (__VA_ARGS__);                                         \
    if (!try_result_) return ::budgora::fail(std::move(try_result_).error()); \
    ::budgora::detail::takeValue(try_result_);                                \
  })

namespace budgora {

inline std::unexpected<Err> fail(std::string msg) { return std::unexpected(Err(std::move(msg))); }
inline std::unexpected<Err> fail(Err e) { return std::unexpected(std::move(e)); }

}  // namespace budgora
