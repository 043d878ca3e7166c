#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

inline constexpr std::string_view kCouldNotHashText = "Could not hash the download.";

/** The file's SHA-256 as 64 lower-case hex characters; any failure answers "Could not hash the download.". */
Result<std::string> sha256_of_file(const std::filesystem::path& path);

/** An expected digest matches when it has the same length and equals ignoring ASCII case. */
bool digest_matches(std::string_view actual, std::string_view expected);

}  // namespace zorv
