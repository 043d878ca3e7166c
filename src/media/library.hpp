#pragma once
// The listings of the engine output folder: the Library's media files, and the files with sound that
// the audio tools read; each the newest files anywhere below the folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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

/** Whether a listing keeps a file of this name. */
using ListedName = bool (*)(std::string_view name);

/** Appends every listed file below `root`, depth first, in the system's listing order. */
void walk_outputs(const std::filesystem::path& root, std::vector<LibraryEntry>& entries, ListedName listed);

/** The kLibraryLimit newest media files (pictures, videos, models) of the output folder, newest first. */
Answer library_listing();

/** The kLibraryLimit newest audio and video files of the output folder, newest first. Audio stays out
 *  of the Library's listing, whose pages show pictures and videos only. */
Answer sound_listing();

}  // namespace zorv
