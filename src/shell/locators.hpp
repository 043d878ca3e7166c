#pragma once
// Where the product, the user's data, the engine backend, the logs and the ffmpeg tools are.
// Nothing is cached: every call reads the environment and the file system again.
#include <filesystem>
#include <optional>
#include <string>

namespace zorv {

namespace fs = std::filesystem;

// The Linux names of the runtime and tool files the locators test for.
inline constexpr const char* kRuntimePython = "bin/python3";  // below a "runtime" folder
inline constexpr const char* kFfmpegName = "ffmpeg";
inline constexpr const char* kFfprobeName = "ffprobe";
inline constexpr char kPathListSeparator = ':';

std::optional<fs::path> app_home();
std::optional<fs::path> data_dir();
std::optional<fs::path> backend_dir();
std::optional<fs::path> logs_dir();
std::optional<fs::path> presets_dir();
std::string ffmpeg_path();
std::string ffprobe_path();

/** The running program's own file, when the system can tell. */
std::optional<fs::path> executable_path();

/** *exists*: an existing file or folder, links followed. */
bool path_exists(const fs::path& p);
/** *is a file*: an existing entry that is not a folder. */
bool path_is_file(const fs::path& p);
/** A regular file, links followed: no folder, FIFO, socket or device. */
bool path_is_regular_file(const fs::path& p);

}  // namespace zorv
