/*
 * Decides whether a local path may be loaded, from lists of files, folders and patterns that one
 * mutex guards. check() resolves the requested path and asks covers(), which accepts a match in
 * any list; with all lists empty nothing is covered.
 */
#include "webshell/asset_scope.hpp"

#include <algorithm>

#include "webshell/path_glob.hpp"

namespace zorv::webshell {

namespace fs = std::filesystem;

fs::path canonical_or_lexical(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  // When the file system reports an error, the path is only tidied as text and its links stay
  // unresolved.
  return ec ? p.lexically_normal() : out;
}

AssetScope::AssetScope(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

void AssetScope::allow_pattern(std::string pattern) {
  std::lock_guard lock(mutex_);
  patterns_.push_back(std::move(pattern));
}

void AssetScope::allow_file(const fs::path& file) {
  std::lock_guard lock(mutex_);
  files_.push_back(canonical_or_lexical(file));
}

void AssetScope::allow_dir(const fs::path& dir) {
  std::lock_guard lock(mutex_);
  dirs_.push_back(canonical_or_lexical(dir));
}

bool AssetScope::covers(const fs::path& canonical) const {
  std::lock_guard lock(mutex_);
  const std::string text = canonical.string();
  if (std::find(files_.begin(), files_.end(), canonical) != files_.end()) return true;
  for (const auto& dir : dirs_) {
    const std::string base = dir.string();
    // The character after the base must be a separator: "/data/pic" covers "/data/pic/a" but not
    // "/data/pictures/a", nor itself. The root "/" already ends in one.
    if (text.size() > base.size() && text.compare(0, base.size(), base) == 0 &&
        (base.back() == '/' || text[base.size()] == '/'))
      return true;
  }
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const std::string& pattern) { return path_glob_match(pattern, text); });
}

ScopeCheck AssetScope::check(const fs::path& requested, fs::path* real) const {
  if (!requested.is_absolute()) return ScopeCheck::Outside;
  std::error_code ec;
  fs::path canonical = fs::canonical(requested, ec);
  if (ec) return covers(canonical_or_lexical(requested)) ? ScopeCheck::Missing : ScopeCheck::Outside;
  // covers() takes the mutex itself and it is not recursive, so check() must not hold it here.
  if (!covers(canonical)) return ScopeCheck::Outside;
  if (real) *real = std::move(canonical);
  return ScopeCheck::Allowed;
}

}  // namespace zorv::webshell
