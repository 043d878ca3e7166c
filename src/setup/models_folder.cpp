/*
 * Answers questions about the installed folders and stores a chosen models folder. The checks keep
 * no state: each call looks at the disk again, so an answer can change between calls. A choice is
 * written to the override file that models_root() reads first, so it takes effect at that
 * function's next call.
 */
#include "setup/models_folder.hpp"

#include <system_error>

#include "core/files.hpp"
#include "core/text.hpp"
#include "setup/models_root.hpp"
#include "setup/no_data_folder.hpp"
#include "setup/setup_leftovers.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Quotes are removed from both ends, paired or not, as a pasted path may carry them.
std::string_view strip_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

bool holds_model_collection(const fs::path& folder) {
  if (!is_dir(folder)) return false;
  for (const char* marker : {"checkpoints", "diffusion_models", "unet"})
    if (is_dir(folder / marker)) return true;
  return false;
}

}  // namespace

nlohmann::ordered_json root_check() {
  const auto backend = backend_dir();
  if (!backend) return {{"found", false}, {"root", ""}, {"python", false}, {"python_home", ""}};
  const fs::path runtime = *backend / "runtime";
  // models_root() may create the default models folder, so this check can write to disk.
  return {{"found", models_root().has_value()},
          {"root", path_text(*backend)},
          {"python", path_is_file(runtime / kRuntimePython)},
          {"python_home", path_text(runtime)}};
}

Result<std::string> set_models_root(const std::string& path) {
  const fs::path given(std::string(strip_quotes(trim(path))));
  // Either the collection or its parent may be given: for /srv/app holding models/checkpoints,
  // /srv/app/models is stored.
  const fs::path chosen = is_dir(given / "models") ? given / "models" : given;
  if (!holds_model_collection(chosen))
    return fail(FailureKind::not_found, path_text(chosen),
                "Choose a model folder containing checkpoints, diffusion_models or unet.");
  const auto file = models_root_file();
  if (!file) return fail(FailureKind::not_found, "", "App folder unavailable");
  const std::string text = path_text(chosen);
  if (auto written = write_file_atomic(*file, text); !written) return written.failure();
  return text;
}

bool runtime_installed_in(const fs::path& data) {
  // Both are needed: replace_runtime() writes the marker last, so a tree without one was never
  // confirmed as complete.
  return path_is_file(data / "runtime.ready") && path_is_file(data / "runtime" / kRuntimePython);
}

Result<nlohmann::ordered_json> setup_state() {
  const auto data = data_dir();
  if (!data) return no_data_folder();
  const bool runtime = runtime_installed_in(*data);
  return nlohmann::ordered_json{{"data", path_text(*data)},
                                {"runtime", runtime},
                                {"models", path_text(*data / "models")},
                                {"interrupted", setup_was_interrupted()}};
}

bool caption_model_ready() {
  const auto root = models_root();
  if (!root) return false;
  std::error_code ec;
  // A missing folder sets ec, so the loop never starts and the answer is false. Only the extension
  // is looked at, not size or content.
  for (auto it = fs::directory_iterator(*root / "LLM" / "Florence-2-large-PromptGen-v2.0", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const auto ext = it->path().extension();
    if (ext == ".safetensors" || ext == ".bin") return true;
  }
  return false;
}

}  // namespace zorv
