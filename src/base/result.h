// A value or the reason it could not be had. The reason names the check
// that failed ("string 3: length 70000 beyond the package body"), so a
// skipped item or a refused package can say why in a log or on stderr.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace saver {

struct Failure {
  // CannotOpen: the input could not be reached at all; Damaged: it was
  // reached and failed a check (or a read or write broke off).
  enum class Kind { Damaged, CannotOpen };

  Kind kind = Kind::Damaged;
  std::string message;

  // The same failure with `where` put before its message ("item 3: ...").
  Failure Within(std::string_view where) const& {
    return {kind, std::string(where) + ": " + message};
  }
  Failure Within(std::string_view where) && {
    message.insert(0, std::string(where) + ": ");
    return std::move(*this);
  }
};

inline Failure Damaged(std::string message) { return {Failure::Kind::Damaged, std::move(message)}; }
inline Failure CannotOpen(std::string message) {
  return {Failure::Kind::CannotOpen, std::move(message)};
}

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only on success.
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only on failure.
  const Failure& failure() const { return std::get<1>(v_); }
  const std::string& message() const { return failure().message; }

 private:
  std::variant<T, Failure> v_;
};

// Success carries nothing: `return {};` succeeds.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  // Only on failure.
  const Failure& failure() const { return failure_; }
  const std::string& message() const { return failure_.message; }

 private:
  Failure failure_;
  bool ok_ = true;
};

}  // namespace saver
