#pragma once
// Whole-file reads and writes with the program's error wording.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** Writes every byte to the descriptor, retrying short and interrupted writes. */
Result<void> write_all_fd(int fd, std::string_view bytes);

/** The file's bytes; a failure answers the system's text ("... (os error N)"). */
Result<std::string> read_file_bytes(const std::filesystem::path& path);

/** The file as UTF-8 text; invalid UTF-8 answers "stream did not contain valid UTF-8". */
Result<std::string> read_utf8_file(const std::filesystem::path& path);

/** Writes the file in place (created or truncated). */
Result<void> write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

/**
 * Replaces the file atomically: a private temporary file beside it, flushed, then renamed over it,
 * so a crash mid-write never leaves a half-written file.
 */
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/** What marks the temporary files of atomic writes: "." + name + mark + six random characters. */
constexpr std::string_view kAtomicTempMark = ".zorv-tmp-";
/** The mkostemp template of an atomic write's temporary file beside `path`. */
std::string atomic_temp_template(const std::filesystem::path& path);
/** True for a name of that form (a temporary file a killed write may have left). */
bool is_atomic_temp_name(std::string_view name);

}  // namespace zorv
