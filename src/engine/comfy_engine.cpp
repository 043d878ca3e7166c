/*
 * Starts and stops the ComfyUI engine as a child process. A start first rules out a taken port and
 * missing folders, then writes the model-paths file, spawns Python and sets the port and output
 * watchers going; the child ends up in the slot, under its mutex. A stop takes it out of the slot
 * again, or finds a leftover engine by its port, and then waits for the port to close.
 */
#include "engine/comfy_engine.hpp"

#include <utility>

#include "core/files.hpp"
#include "core/text.hpp"
#include "engine/child_env.hpp"
#include "engine/engine_identity.hpp"
#include "engine/engine_launch.hpp"
#include "engine/engine_packs.hpp"
#include "engine/engine_watchers.hpp"
#include "engine/shared_model_paths.hpp"
#include "platform/os_failure.hpp"
#include "platform/port_owner.hpp"
#include "setup/models_root.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

std::vector<std::string> engine_args(const fs::path& comfy, const fs::path& shared_models,
                                     const std::optional<std::string>& profile) {
  std::vector<std::string> args{"-u",
                                "main.py",
                                "--listen",
                                "127.0.0.1",
                                "--port",
                                std::to_string(ENGINE_PORT),
                                "--use-sage-attention",
                                "--cuda-malloc",
                                "--fast",
                                "fp16_accumulation",
                                "--reserve-vram",
                                "0.8",
                                "--disable-auto-launch",
                                "--disable-pinned-memory",
                                "--disable-async-offload",
                                "--extra-model-paths-config",
                                shared_models.string(),
                                "--user-directory",
                                (comfy / "user").string(),
                                "--input-directory",
                                (comfy / "input").string(),
                                "--output-directory",
                                (comfy / "output").string(),
                                "--temp-directory",
                                (comfy / "temp").string()};
  if (profile == "full") return args;
  // The saved selection narrows the custom nodes only when it names some: with no packs the
  // arguments are the same as for "full".
  const auto packs = read_engine_packs();
  if (packs.empty()) return args;
  args.push_back("--disable-all-custom-nodes");
  args.push_back("--whitelist-custom-nodes");
  // The names go last because the whitelist option takes the words after it up to the next option.
  args.insert(args.end(), packs.begin(), packs.end());
  return args;
}

EnvList engine_env(const fs::path& backend) {
  EnvList env = inherited_env();
  set_child_env(env, "PYTHONIOENCODING", "utf-8");
  set_child_env(env, "PYTHONNOUSERSITE", "1");
  set_child_env(env, "HF_HOME", (backend / "cache/huggingface").string());
  set_child_env(env, "TORCH_HOME", (backend / "cache/torch").string());
  set_child_env(env, "XDG_CACHE_HOME", (backend / "cache").string());
  set_child_env(env, "PYTORCH_CUDA_ALLOC_CONF", "expandable_segments:True");
  set_child_env(env, "CUDA_MODULE_LOADING", "LAZY");
  set_child_env(env, "CUDA_DEVICE_ORDER", "PCI_BUS_ID");
  return env;
}

}  // namespace

Result<bool> engine_start(Engine& slot, const std::optional<std::string>& profile) {
  // An open port is no failure when our own engine holds it: false tells the caller that nothing
  // was launched. An owner that cannot be found counts as another process.
  if (engine_port_open()) {
    const auto owner = find_port_owner_pid();
    if (owner && is_runtime_python_pid(*owner)) return false;
    return fail(FailureKind::busy, std::to_string(ENGINE_PORT),
                "The private backend port " + std::to_string(ENGINE_PORT) + " is occupied by another process.");
  }
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", "Zorv engine folder not found");
  const fs::path comfy = *backend / "ComfyUI";
  const fs::path python = *backend / "runtime" / kRuntimePython;
  if (!path_exists(python))
    return fail(FailureKind::not_found, python.native(), "python missing: " + path_text(python));
  const auto models = models_root();
  if (!models) return fail(FailureKind::not_found, "", model_folder_missing_error());
  const auto shared_text = shared_model_paths_text(*models);
  if (!shared_text) return shared_text.failure();
  const fs::path shared_models = comfy / kSharedModelsFile;
  // Must be on disk before the launch, since the engine's arguments name this file.
  if (auto written = write_file_bytes(shared_models, *shared_text); !written) return written.failure();
  // The engine refuses to start without its user folder, and a fresh engine folder has none.
  std::error_code ec;
  fs::create_directories(comfy / "user", ec);
  if (ec) return platform::os_failure(ec, comfy / "user");

  platform::SpawnOptions o;
  o.program = python.string();
  o.cwd = comfy;
  o.args = engine_args(comfy, shared_models, profile);
  o.env = engine_env(*backend);
  o.stdout_mode = o.stderr_mode = platform::Stdio::Pipe;
  auto child = launch_engine(std::move(o));
  if (!child) return child.failure();

  // Set before the wait thread exists, because that thread clears the flag when it ends; the other
  // way round, a quick clear could be overwritten and the flag stay true.
  ENGINE_STARTING.store(true);
  spawn_engine_port_wait();
  // Takes the output streams from the child, so it comes before the move into the slot.
  spawn_engine_output_pipes(*child);
  std::lock_guard lock(slot.mutex);
  slot.child = std::move(*child);  // an older record is released; that engine runs on
  return true;
}

void engine_stop(Engine& slot) {
  {
    // The lock covers the kill and the reaping but not the port wait below, which can last ten
    // seconds and would hold up a health query on the same mutex.
    std::lock_guard lock(slot.mutex);
    if (auto child = std::exchange(slot.child, std::nullopt)) {
      end_engine(*child);
    } else if (const auto owner = find_port_owner_pid(); owner && is_runtime_python_pid(*owner)) {
      // The slot holds no child for an engine left from an earlier run, so its pid is the starting
      // point; the identity check above spares other programs.
      platform::kill_process_tree(*owner);
    }
  }
  wait_for_port_to_close(ENGINE_PORT);
}

Result<std::string> shared_model_paths() {
  const auto models = models_root();
  if (!models) return fail(FailureKind::not_found, "", "Shared models folder unavailable");
  return path_text(*models);
}

}  // namespace zorv
