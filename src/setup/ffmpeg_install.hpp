#pragma once
// Installs ffmpeg and ffprobe into <data>/ffmpeg from a public static build.
#include <string>
#include <string_view>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

// A Linux x86-64 build whose archive holds one top folder with bin/ffmpeg and bin/ffprobe, and
// whose digest list beside it names each published file.
inline constexpr const char* kFfmpegArchiveUrl =
    "https://github.com/BtbN/FFmpeg-Builds/releases/download/latest/ffmpeg-master-latest-linux64-gpl.tar.xz";
inline constexpr const char* kFfmpegDigestUrl =
    "https://github.com/BtbN/FFmpeg-Builds/releases/download/latest/checksums.sha256";

/**
 * The published digest of `archive_name`: the first word of the line that names it, else the
 * text's first word (a digest file for one archive). Lower-cased; not otherwise checked.
 */
std::string published_digest(std::string_view text, std::string_view archive_name);

/** Answers <data>/ffmpeg; at once when both programs are already there. */
Result<std::string> setup_ffmpeg(AppHandle& app);

}  // namespace zorv
