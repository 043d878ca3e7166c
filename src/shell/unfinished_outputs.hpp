#pragma once
// What a long job is still making (an export's temporary file, a join's scratch folder), recorded in
// the data folder while it is, so that the next start removes what a killed program left behind.
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv {

class UnfinishedOutput {
 public:
  /** A new empty temporary file beside `final_path` (see create_temp_beside), recorded. */
  static Result<UnfinishedOutput> file_beside(const std::filesystem::path& final_path);
  /** A scratch folder just made (see is_scratch_folder_name), recorded. */
  static UnfinishedOutput scratch_folder(const std::filesystem::path& folder);

  UnfinishedOutput(UnfinishedOutput&& other) noexcept;
  UnfinishedOutput(const UnfinishedOutput&) = delete;
  UnfinishedOutput& operator=(const UnfinishedOutput&) = delete;
  UnfinishedOutput& operator=(UnfinishedOutput&&) = delete;
  /** Removes what is left unless it was finished, then the record. */
  ~UnfinishedOutput();

  const std::filesystem::path& path() const { return path_; }
  /** Renames the finished file over its final path (see replace_with). */
  Result<void> finish();

 private:
  UnfinishedOutput(std::filesystem::path path, std::filesystem::path final_path, bool folder);

  std::filesystem::path path_;
  std::filesystem::path final_path_;
  std::filesystem::path record_;
  bool folder_ = false;
  bool finished_ = false;
};

/**
 * Removes what the records of programs no longer running name (only temporary files and scratch
 * folders by their names, never through a link), and those records.
 */
void remove_unfinished_outputs();

}  // namespace zorv
