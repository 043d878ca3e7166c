#pragma once
// The engine output folder, where every result lands, and the rule that confines the page's
// paths to it. Used by the library, thumbnails, exports, live frames and the cloud commands.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/opened_file.hpp"

namespace zorv {

inline constexpr std::string_view kOutsideOutputFolderText = "outside output folder";

/** Without a backend folder there is no output folder: "root not found". */
Failure root_not_found();

/**
 * The backend's "ComfyUI/output" when its "ComfyUI" folder exists (a link to a folder counts),
 * else its own "output". Computed, never created.
 */
std::filesystem::path engine_output_dir(const std::filesystem::path& backend);

/**
 * The failure for an output folder that is a link whose target no longer exists: made anew, the
 * folder would only fail with "File exists". None for any other folder.
 */
std::optional<Failure> dangling_link_failure(const std::filesystem::path& output);

/**
 * A path from the page (relative to the output folder or absolute, taken as given) resolved
 * to the canonical existing entry strictly inside the canonical output folder. Errors: "root not found"
 * without a backend folder; the system's text when the folder or the entry is missing; "outside output
 * folder" for the folder itself and anything outside it, links included.
 */
Result<std::filesystem::path> resolve_in_output_folder(std::string_view page_path);

/**
 * The folder holding an entry that resolve_in_output_folder answered, opened and checked to lie in the
 * output folder (see open_entry_folder), so the entry is written or removed through the descriptor.
 */
Result<platform::OpenedFile> open_output_entry_folder(const std::filesystem::path& entry);

/**
 * The program's own folder `name` directly inside the output folder, made when missing, opened (its
 * real path is its canonical path) to write in through the descriptor. "outside output folder" when
 * it resolves anywhere else (a link planted in its place), so nothing is written through it; the
 * system's text when it cannot be made.
 */
Result<platform::OpenedFile> own_output_subfolder(const std::filesystem::path& output, std::string_view name);

}  // namespace zorv
