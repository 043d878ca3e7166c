/*
 * Picks the models folder from a one-path text file in the product home, falling back to a folder
 * under the data folder. Nothing is cached, so an edited file counts from the next call.
 */
#include "setup/models_root.hpp"

#include <system_error>

#include "core/files.hpp"
#include "core/text.hpp"
#include "shell/locators.hpp"

namespace zorv {

std::optional<fs::path> models_root_file() {
  auto home = app_home();
  if (!home) return std::nullopt;
  return *home / "models-root.txt";
}

std::optional<fs::path> models_root() {
  if (auto file = models_root_file()) {
    if (auto text = read_utf8_file(*file)) {
      const auto chosen = trim(*text);
      std::error_code ec;
      // An override that is empty or no longer names a folder is passed over without an error.
      if (!chosen.empty() && fs::is_directory(fs::path(std::string(chosen)), ec)) return fs::path(std::string(chosen));
    }
  }
  auto data = data_dir();
  if (!data) return std::nullopt;
  const fs::path models = *data / "models";
  std::error_code ec;
  fs::create_directories(models, ec);  // a failure is ignored: the folder test below decides
  if (fs::is_directory(models, ec)) return models;
  return std::nullopt;
}

std::string model_folder_missing_error() { return "Choose the existing model folder in Settings."; }

}  // namespace zorv
