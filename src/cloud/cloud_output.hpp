#pragma once
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv::cloud {

inline constexpr const char* kNoBackendText = "Private backend unavailable";

/**
 * The engine output folder joined with the project subfolder, created with its parents, so cloud
 * results land where the Library looks.
 */
Result<std::filesystem::path> cloud_output_folder(const std::string& subfolder);

}  // namespace zorv::cloud
