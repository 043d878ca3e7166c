/*
 * Holds either outcome of a call in one object, so a caller tests ok() or the bool conversion
 * before reading the value or the error. The general template keeps the two in a variant, while
 * the void form keeps a failure beside a flag.
 */
#pragma once
// The one result type for fallible work: a value, or the failure (its kind, item and the text the user sees).
#include <string>
#include <utility>
#include <variant>

#include "core/failure.hpp"

namespace zorv {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // On a failed result std::get throws std::bad_variant_access, so reading the value too early is
  // an exception and not undefined behaviour.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  FailureKind kind() const { return std::get<1>(v_).kind; }
  Failure failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : failure_(std::move(f)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Does not throw on success, unlike the general template: it gives the text of a default-made
  // Failure.
  const std::string& error() const { return failure_.text; }
  FailureKind kind() const { return failure_.kind; }
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
  bool failed_ = false;
};

}  // namespace zorv
