#pragma once
// Product, data and backend folders for engine tests, and small process helpers.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/call.hpp"
#include "engine/loopback_server.hpp"
#include "shell/app_state.hpp"
#include "support/temp_dir.hpp"

namespace zorv::test {

/** A product home ("product") with presets and engine/server.py, and a data folder ("data") that
 *  serves as the backend folder (runtime.ready and runtime/bin/python3). ZORV_TOL_HOME and ZORV_DATA
 *  point at them; ZORV_BACKEND, ZORV_PYTHON, ZORV_ENGINE_SCRIPT, ZORV_EXTRA_MODELS are unset. */
struct EngineFolders {
  TempDir root;
  ScopedEnv env;
  std::filesystem::path home, data, record;
  EngineFolders();
  /** An executable shell script standing in for python: records its arguments, folder and a few
   *  variables into `record`, prints a line on each stream, starts a grandchild, then sleeps. */
  std::filesystem::path write_fake_python(const std::filesystem::path& rel) const;
  /** The record's "key=value" lines (args in order under "arg"). */
  std::multimap<std::string, std::string> read_record() const;
  std::vector<std::string> record_args() const;

  /** A ComfyUI backend ("backend", ZORV_BACKEND) whose ComfyUI/main.py is the stand-in and whose
   *  runtime python links to Debian's python3; answers the backend folder. */
  std::filesystem::path make_comfy_backend();
  /** The stand-in's script, "standin.json" in the ComfyUI folder. */
  void script_standin(const std::string& json) const;
  std::filesystem::path backend() const { return root / "backend"; }
};

/** The engine the studio started, listening through a test's server: a child in the standalone slot
 *  that holds the server's listening socket, as the engine holds its port. Ended when it goes. */
class HeldEngine {
 public:
  HeldEngine(NativeEngine& slot, const LoopbackServer& server);
  ~HeldEngine();
  HeldEngine(const HeldEngine&) = delete;
  HeldEngine& operator=(const HeldEngine&) = delete;

 private:
  NativeEngine& slot_;
};

/** "OK <json>" for a value, the error text for a failure. */
std::string answer_text(const Answer& answer);

/** True while the process exists and is not a zombie. */
bool process_alive(pid_t pid);

/** A request to the stand-in's own paths, straight to 127.0.0.1:8190 (not through the backend). */
std::string standin_get(const std::string& path);
void standin_post(const std::string& path, const std::string& json);

}  // namespace zorv::test
