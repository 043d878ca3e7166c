#pragma once
// The Library listing: the newest media files anywhere below the engine output folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/call.hpp"

namespace zorv {

inline constexpr size_t kLibraryLimit = 200;

struct LibraryEntry {
  std::string name;
  std::string subfolder;  // relative to the output folder, "/" separators, "" for the folder itself
  uint64_t modified = 0;  // whole seconds since 1970; 0 before it
  uint64_t size = 0;
};

/** Appends every listed media file below `root`, depth first, in the system's listing order. */
void walk_outputs(const std::filesystem::path& root, std::vector<LibraryEntry>& entries);

/** The kLibraryLimit newest files of the engine output folder, newest first. */
Answer library_listing();

}  // namespace zorv
