#pragma once
// Calls a command through the real dispatcher with a recording shell, waiting for its answer.
#include <string>
#include <type_traits>

#include "commands/call.hpp"
#include "shell/app_state.hpp"
#include "testing/recording_app.hpp"

namespace zorv::test {

struct Harness {
  AppState state;
  RecordingApp app;

  /** The command's answer; "Command <name> not found" for a name that is no command. */
  Answer call(const std::string& name, const Json& payload = Json::object());
  /** Same, for a call put together by the test. */
  Answer call(Call call);
  /** Same, with the call's binary body beside its arguments. */
  Answer call_with_body(const std::string& name, const Json& payload, std::string body);
  /** True when the dispatcher accepted the name (answers may still come later). */
  bool handled(const std::string& name, const Json& payload);
};

/**
 * A result as a test compares it: the failure's kind and its sentence ("refused: ..."), or "ok"
 * (with ": " and the JSON for an answer).
 */
template <class T>
std::string outcome(const Result<T>& result) {
  if (!result) return std::string(failure_kind_name(result.kind())) + ": " + result.error();
  if constexpr (std::is_same_v<T, Json>) return "ok: " + result->dump();
  return "ok";
}

}  // namespace zorv::test
