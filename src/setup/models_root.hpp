#pragma once
// The models folder both engines are given: the override file's folder, else <data>/models.
#include <filesystem>
#include <optional>
#include <string>

namespace zorv {

/** <home>/models-root.txt, or none without a product home. */
std::optional<std::filesystem::path> models_root_file();

/** Decided anew at every call; creates <data>/models when it falls back to it. */
std::optional<std::filesystem::path> models_root();

/** What an engine start answers when there is no models folder. */
std::string model_folder_missing_error();

}  // namespace zorv
