#include "engine/native_engine.hpp"

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "core/env.hpp"
#include "core/random_token.hpp"
#include "core/text.hpp"
#include "engine/child_env.hpp"
#include "engine/engine_launch.hpp"
#include "engine/native_port.hpp"
#include "media/output_folder.hpp"
#include "platform/file_system.hpp"
#include "setup/models_root.hpp"
#include "shell/locators.hpp"
#include "shell/stale_temp_files.hpp"

namespace zorv {
namespace {

std::optional<fs::path> first_python(const fs::path& home, const fs::path& backend_python) {
  if (auto p = env_text("ZORV_PYTHON"); p && path_is_file(*p)) return fs::path(*p);
  if (home.has_parent_path() && home.parent_path() != home) {
    auto pyenv = home.parent_path() / "pyenv-ltx" / "bin" / "python";
    if (path_is_file(pyenv)) return pyenv;
  }
  if (path_is_file(backend_python)) return backend_python;
  return std::nullopt;
}

// The log the engine writes both streams into, emptied for this start; empty when it cannot be made.
platform::UniqueFd open_engine_log() {
  const auto path = native_engine_log_path();
  if (!path) return {};
  return platform::open_file(*path, platform::OpenFor::Replacing, 0600);
}

// What a killed engine was writing: no engine runs when this is called, so all of it is left over.
void remove_partials() {
  if (auto backend = backend_dir()) remove_engine_partials(engine_output_dir(*backend));
}

// What the engine of the latest start takes requests with; a request to any other is refused there.
struct LatestSecret {
  std::mutex mutex;
  std::string value;
};
LatestSecret& latest_secret() {
  static LatestSecret secret;
  return secret;
}

bool held_child_running(NativeEngine& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.child && !slot.child->try_wait();
}

}  // namespace

std::optional<fs::path> native_engine_log_path() {
  auto logs = logs_dir();
  if (!logs) return std::nullopt;
  return *logs / "native-engine.log";
}

Result<bool> native_start(NativeEngine& slot) {
  switch (native_port_holder(slot)) {
    case NativePortHolder::own:
      return false;
    case NativePortHolder::other:
      return native_port_taken();
    case NativePortHolder::earlier:
      // Its secret is not this start's: it is replaced, never adopted.
      if (!stop_earlier_engine()) return native_port_taken();
      break;
    case NativePortHolder::closed:
      break;
  }
  // Our engine is still loading: a second one could never get the port.
  if (held_child_running(slot)) return false;
  const auto home = app_home();
  if (!home) return fail(FailureKind::not_found, "", "Zorv app folder not found");
  const auto script_override = env_text("ZORV_ENGINE_SCRIPT");
  const fs::path script = script_override ? fs::path(*script_override) : *home / "engine" / "server.py";
  if (!path_is_file(script))
    return fail(FailureKind::not_found, script.native(), "Zorv Engine is missing: " + path_text(script));
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", "Zorv runtime folder not found");
  const fs::path backend_python = *backend / "runtime" / kRuntimePython;
  const auto python = first_python(*home, backend_python);
  if (!python)
    return fail(FailureKind::not_found, backend_python.native(), "python missing: " + path_text(backend_python));
  const auto models = models_root();
  if (!models) return fail(FailureKind::not_found, "", model_folder_missing_error());
  const fs::path output = engine_output_dir(*backend);
  remove_engine_partials(output);  // no engine runs: what a killed one was writing is left over

  platform::SpawnOptions o;
  o.program = python->string();
  // The folder of the engine's job folders is its start's own: each start empties it, so what a
  // killed engine was working on goes with the next start.
  const fs::path work = *backend / "engine-work";
  o.args = {"-u",       script.string(),
            "--models", models->string(),
            "--output", output.string(),
            "--work",   work.string(),
            "--port",   std::to_string(NATIVE_ENGINE_PORT)};
  const fs::path script_dir = script.parent_path();
  if (!script_dir.has_parent_path()) {
    o.cwd = *home;
  } else if (!script_dir.parent_path().empty()) {
    o.cwd = script_dir.parent_path();
  }  // an empty folder two levels up (a one-part relative script path): the current folder
  EnvList env = inherited_env();
  set_child_env(env, "PYTHONIOENCODING", "utf-8");
  const auto data = data_dir();
  if (data && path_is_file(*data / "ffmpeg" / kFfmpegName)) prepend_to_path(env, *data / "ffmpeg");
  if (!env_text("ZORV_EXTRA_MODELS") && data)
    set_child_env(env, "ZORV_EXTRA_MODELS", (*data / "models_extra").string());
  // Made anew for each engine, and never on its command line, which every local user can read.
  std::string secret = random_token();
  set_child_env(env, kNativeSecretVariable, secret);
  o.env = std::move(env);

  auto log = open_engine_log();
  if (log) {
    o.stdout_mode = o.stderr_mode = platform::Stdio::Fd;
    o.stdout_fd = o.stderr_fd = log.get();  // one open file: both streams share its position
  } else {
    o.stdout_mode = o.stderr_mode = platform::Stdio::Null;
  }
  auto child = launch_engine(std::move(o));
  log.close();
  if (!child) return child.failure();

  std::lock_guard lock(slot.mutex);
  slot.child = std::move(*child);  // an older record is released; that engine runs on
  std::lock_guard secret_lock(latest_secret().mutex);
  latest_secret().value = std::move(secret);
  return true;
}

std::string native_authorization() {
  auto& secret = latest_secret();
  std::lock_guard lock(secret.mutex);
  return "Authorization: Bearer " + secret.value;
}

void native_stop(NativeEngine& slot) {
  std::lock_guard lock(slot.mutex);
  auto child = std::exchange(slot.child, std::nullopt);
  if (!child) return;
  end_engine(*child);
  remove_partials();
}

void native_engine_gone(NativeEngine& slot) {
  std::lock_guard lock(slot.mutex);
  // A held engine that still runs is one starting up (its port not open yet): it stays.
  if (slot.child && !slot.child->try_wait()) return;
  if (auto child = std::exchange(slot.child, std::nullopt)) end_engine(*child);
  remove_partials();
}

}  // namespace zorv
