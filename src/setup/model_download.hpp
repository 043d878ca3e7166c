#pragma once
// One model file from a model host into <data>/models.
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/**
 * `rel` as given, or none when it could leave the models folder or names no file: absolute, with a
 * drive prefix, a ".." element, a NUL, or an empty or "." last element.
 */
std::optional<std::string> model_rel_path(const std::string& rel);

/** A model file of the set-up's list: where it comes from, where it goes and what it must be. */
struct ModelFile {
  std::string url;
  std::string rel;
  uint64_t bytes;
  std::optional<std::string> sha256;
  std::optional<std::string> token;
};

/** Answers the target path; at once when a file of the listed size is already there. */
Result<std::string> setup_model(AppHandle& app, const ModelFile& model);

}  // namespace zorv
