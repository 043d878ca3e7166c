#pragma once
// One model file from a model host into <data>/models.
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/**
 * `rel` with backslashes turned into slashes, or none when it could leave the models folder or
 * names no file: absolute, rooted, with a drive prefix, a ".." element, a NUL, or an empty or "."
 * last element.
 */
std::optional<std::string> model_rel_path(const std::string& rel);

/** Answers the target path; at once when the file is already there. */
Result<std::string> setup_model(AppHandle& app, const std::string& url, const std::string& rel,
                                const std::optional<std::string>& sha256, const std::optional<std::string>& token);

}  // namespace zorv
