#pragma once
// Finds SafeTensors files that are shorter than their own header says: copies or downloads that
// stopped part-way. Only headers are read; no file is changed.
#include <filesystem>

#include <nlohmann/json.hpp>

namespace zorv {

inline constexpr uint64_t kMaxSafetensorsHeader = 200'000'000;

/**
 * Appends {name, rel, size, expected} for each incomplete file below `folder`, depth first in
 * listing order; `rel` is relative to `root`. A link back into a folder being walked is not followed.
 */
void scan_incomplete_safetensors(const std::filesystem::path& folder, const std::filesystem::path& root,
                                 nlohmann::ordered_json& entries);

/** The scan of the whole models root; an empty list without one. */
nlohmann::ordered_json scan_models();

}  // namespace zorv
