#include "media/presets_file.hpp"

#include <system_error>

#include "core/files.hpp"
#include "shell/locators.hpp"

namespace zorv {

namespace fs = std::filesystem;

namespace {
// The catalogue of every preset, as text: a few hundred KiB today.
constexpr uint64_t kPresetsFileLimit = 8 << 20;
}  // namespace

std::vector<fs::path> presets_file_candidates(const std::optional<fs::path>& resource_dir) {
  const fs::path file = fs::path("presets") / "presets.json";
  std::vector<fs::path> candidates{fs::path("..") / file};
  if (auto program = executable_path()) candidates.push_back(program->parent_path() / file);
  if (resource_dir) candidates.push_back(*resource_dir / file);
  if (auto presets = presets_dir()) candidates.push_back(*presets / "presets.json");
  return candidates;
}

Result<std::string> read_presets_file(const std::optional<fs::path>& resource_dir) {
  for (const auto& candidate : presets_file_candidates(resource_dir)) {
    std::error_code ec;
    // Any entry counts: a first candidate that cannot be read is reported, not skipped.
    if (!fs::exists(candidate, ec)) continue;
    return read_utf8_file(candidate, kPresetsFileLimit);
  }
  return fail(FailureKind::not_found, "presets.json", "presets.json not found");
}

}  // namespace zorv
