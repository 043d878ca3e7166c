#pragma once
// "zorv-shared-models.yaml": the extra model-paths file that points the ComfyUI engine at the
// models folder (JSON text, which the engine's YAML reader accepts).
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv {

inline constexpr const char* kSharedModelsFile = "zorv-shared-models.yaml";

/** The file's text for a models folder: 34 lines, members in byte order of their keys. */
Result<std::string> shared_model_paths_text(const std::filesystem::path& models_root);

}  // namespace zorv
