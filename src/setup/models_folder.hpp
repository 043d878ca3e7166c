#pragma once
// The checks the interface asks before showing setup, Settings and the models panel, and the
// choice of an existing model collection.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace zorv {

/** {found, root, python, python_home}; never fails. */
nlohmann::ordered_json root_check();

/** Stores the chosen model collection in the override file; answers the folder chosen. */
Result<std::string> set_models_root(const std::string& path);

/** Whether the setup's runtime is in place in this data folder: its marker and its python. */
bool runtime_installed_in(const std::filesystem::path& data);

/** {data, runtime, models}; "No data folder" without one. */
Result<nlohmann::ordered_json> setup_state();

/** Whether the caption model's folder holds a weights file. */
bool caption_model_ready();

}  // namespace zorv
