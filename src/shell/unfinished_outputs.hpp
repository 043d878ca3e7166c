#pragma once
// What a long job is still making (an export's temporary file, a join's scratch folder), recorded in
// the data folder while it is, so that the next start removes what a killed program left behind.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "platform/file_system.hpp"
#include "platform/opened_file.hpp"

namespace zorv {

class UnfinishedOutput {
 public:
  /** A new empty temporary file beside `final_path` (see create_temp_beside), recorded. */
  static Result<UnfinishedOutput> file_beside(const std::filesystem::path& final_path);
  /**
   * A new empty temporary file for `leaf` made in the opened folder (see create_temp_in), recorded;
   * a tool writes it by descriptor_name, and finish renames it over `leaf` through the folder.
   */
  static Result<UnfinishedOutput> file_in(const platform::OpenedFile& folder, const std::string& leaf);
  /** A scratch folder just made (see is_scratch_folder_name), recorded. */
  static UnfinishedOutput scratch_folder(const std::filesystem::path& folder);

  UnfinishedOutput(UnfinishedOutput&& other) noexcept;
  UnfinishedOutput(const UnfinishedOutput&) = delete;
  UnfinishedOutput& operator=(const UnfinishedOutput&) = delete;
  UnfinishedOutput& operator=(UnfinishedOutput&&) = delete;
  /** Removes what is left unless it was finished, then the record. */
  ~UnfinishedOutput();

  const std::filesystem::path& path() const { return path_; }
  /** For a file made by file_in: the name a tool writes it by, whatever its path leads to. */
  std::string descriptor_name() const;
  /** True when the file holds at least one byte. */
  bool has_content() const;
  /** Renames the finished file over its final path (see replace_with and replace_in). */
  Result<void> finish();

 private:
  UnfinishedOutput(std::filesystem::path path, std::filesystem::path final_path, bool folder);

  std::filesystem::path path_;
  std::filesystem::path final_path_;        // for a file made by file_in, its leaf
  std::optional<platform::OpenedFile> in_;  // the folder a file made by file_in is in
  platform::UniqueFd file_;                 // and that file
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
