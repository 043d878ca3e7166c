#pragma once
// A fresh folder for one test, removed afterwards, and a scoped environment override.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
  /** Creates the file (and its folders) with the given content; answers its path. */
  std::filesystem::path write(const std::filesystem::path& rel, const std::string& content = "") const;
  std::filesystem::path mkdir(const std::filesystem::path& rel) const;

 private:
  std::filesystem::path path_;
};

/** Dates the entry (a link itself, not what it leads to) `seconds` back, as a leftover of an earlier run. */
void age(const std::filesystem::path& path, time_t seconds);

/** Sets (or, with none, unsets) environment variables for a scope and restores them after. */
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ScopedEnv& set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/** The current folder for a scope. */
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();

 private:
  std::filesystem::path saved_;
};

}  // namespace zorv::test
