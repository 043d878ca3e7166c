#pragma once
// Live-preview frames: the engine writes each into its temp folder ("temp" inside the folder it is
// given); the page keeps one by copying it into the output folder, or discards it.
#include <filesystem>
#include <string_view>

#include "commands/call.hpp"

namespace zorv {

/** The frame's canonical path: an existing file strictly inside the engine's "ComfyUI/temp/temp". */
Result<std::filesystem::path> preview_frame_path(std::string_view filename, std::string_view subfolder);

/** Copies the frame into the output folder as "Zorv_Live_<stamp>.<ext>"; answers its OutputItem. */
Answer save_live_frame(std::string_view filename, std::string_view subfolder);

/** Deletes the frame's file. */
Result<void> discard_live_frame(std::string_view filename, std::string_view subfolder);

}  // namespace zorv
