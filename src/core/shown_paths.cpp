/*
 * Maps a path as displayed back to the entry on disk. A path that exists is returned untouched;
 * otherwise it is rebuilt from the root, and a folder is listed only for a component that is
 * missing under its given spelling.
 */
#include "core/shown_paths.hpp"

#include <sys/stat.h>

#include <string_view>
#include <system_error>

#include "core/text.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// lstat does not follow a final link, so a link whose target is gone still counts as existing.
bool exists_as_is(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool shows_replacement(const fs::path& path) { return path.native().find(kReplacement) != std::string::npos; }

// The one entry of the folder that shows as `part`.
std::optional<fs::path> entry_shown_as(const fs::path& folder, const fs::path& part) {
  std::optional<fs::path> match;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (utf8_lossy(name.native()) != part.native()) continue;
    if (match) return std::nullopt;
    match = folder / name;
  }
  return match;
}

}  // namespace

std::optional<fs::path> find_shown_path(const fs::path& shown) {
  if (exists_as_is(shown)) return shown;
  if (!shown.is_absolute() || !shows_replacement(shown)) return std::nullopt;
  fs::path found = shown.root_path();
  for (const auto& part : shown.relative_path()) {
    fs::path next = found / part;
    if (!exists_as_is(next)) {
      // Without U+FFFD the part is shown exactly as stored, so no other name can stand for it.
      if (!shows_replacement(part)) return std::nullopt;
      auto match = entry_shown_as(found, part);
      if (!match) return std::nullopt;
      next = std::move(*match);
    }
    found = std::move(next);
  }
  return found;
}

}  // namespace zorv
