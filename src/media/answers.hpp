#pragma once
// Turning a body's result into the command's answer.
#include <utility>

#include "commands/call.hpp"

namespace zorv {

/** Null on success, else the failure text. */
inline Answer null_or_failure(const Result<void>& r) {
  if (!r) return r.failure();
  return Json(nullptr);
}

/** The value as JSON on success, else the failure text. */
template <class T>
Answer value_or_failure(Result<T> r) {
  if (!r) return r.failure();
  return Json(std::move(*r));
}

}  // namespace zorv
