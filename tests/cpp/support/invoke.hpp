#pragma once
// Calls a command through the real dispatcher with a recording shell, waiting for its answer.
#include <string>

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
  /** Same, with a raw byte body instead of a JSON object. */
  Answer call_bytes(const std::string& name);
  /** True when the dispatcher accepted the name (answers may still come later). */
  bool handled(const std::string& name, const Json& payload);
};

}  // namespace zorv::test
