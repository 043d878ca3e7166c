#pragma once
// Which local files the page may load. Every check works on the canonical real path, so "..",
// doubled slashes and symbolic links cannot lead out of the scope.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zorv::webshell {

enum class ScopeCheck { Allowed, Outside, Missing };

class AssetScope {
 public:
  explicit AssetScope(std::vector<std::string> patterns = {});

  /** Any thread. A pattern is matched against canonical paths (see path_glob_match). */
  void allow_pattern(std::string pattern);
  /** Any thread. The path is made canonical now; a folder covers everything below it. */
  void allow_file(const std::filesystem::path& file);
  void allow_dir(const std::filesystem::path& dir);

  /**
   * Any thread. `Missing` only for a path that does not exist but would be inside the scope, so
   * a refused request does not tell whether a file exists elsewhere. On `Allowed`, `real` holds
   * the canonical path to open.
   */
  ScopeCheck check(const std::filesystem::path& requested, std::filesystem::path* real = nullptr) const;

  /** Any thread. True when a canonical path lies in the scope (what a descriptor was opened on). */
  bool covers(const std::filesystem::path& canonical) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> patterns_;
  std::vector<std::filesystem::path> files_, dirs_;
};

/** The canonical form of a path that may not exist yet (its existing part resolved). */
std::filesystem::path canonical_or_lexical(const std::filesystem::path& p);

}  // namespace zorv::webshell
