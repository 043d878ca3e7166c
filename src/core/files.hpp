#pragma once
// Whole-file reads and writes with the program's error wording.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/opened_file.hpp"

namespace zorv {

/** The file's bytes; a failure answers the system's text ("... (os error N)"). */
Result<std::string> read_file_bytes(const std::filesystem::path& path);

/** The file as UTF-8 text; invalid UTF-8 answers "stream did not contain valid UTF-8". */
Result<std::string> read_utf8_file(const std::filesystem::path& path);

/**
 * The file's bytes when it holds at most `limit` of them; a larger file fails with a text naming
 * its size and the limit, before more than the limit is read. What is no regular file (a FIFO, a
 * device) fails without a wait.
 */
Result<std::string> read_file_bytes(const std::filesystem::path& path, uint64_t limit);
/** The same for UTF-8 text. */
Result<std::string> read_utf8_file(const std::filesystem::path& path, uint64_t limit);
/** The same from a file opened and checked, named by its real path's last component. */
Result<std::string> read_utf8_opened(const platform::OpenedFile& file, uint64_t limit);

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
/**
 * True for a name of that form (a temporary file a killed write may have left), also when the
 * name's extension follows it (see create_temp_beside).
 */
bool is_atomic_temp_name(std::string_view name);

/** What names a job's scratch folder: ".tmp_" and decimal digits (the job's time stamp). */
constexpr std::string_view kScratchFolderPrefix = ".tmp_";
bool is_scratch_folder_name(std::string_view name);

/**
 * A new empty file beside `path` for a tool to write in full before it is renamed over `path`:
 * named as an atomic write's temporary file, hidden, with `path`'s extension kept at its end so
 * tools that choose the format by the name still do. Created exclusively (mode 0600).
 */
Result<std::filesystem::path> create_temp_beside(const std::filesystem::path& path);

/**
 * Renames a finished temporary file over `path`, giving it the mode of the file it replaces, else
 * the usual 0644.
 */
Result<void> replace_with(const std::filesystem::path& temp, const std::filesystem::path& path);

/**
 * A new empty file in an opened folder, named as an atomic write's temporary file for `leaf` with
 * its extension kept, made there exclusively (mode 0600) and never through a link: its descriptor,
 * for a tool to write by its descriptor_name, and its name in the folder.
 */
struct TempFileIn {
  platform::UniqueFd file;
  std::string name;
};
Result<TempFileIn> create_temp_in(const platform::OpenedFile& folder, std::string_view leaf);

/**
 * Puts the finished temporary file on the disk, gives it the mode of the file `leaf` it replaces (else
 * 0644), closes it and renames it over `leaf`, all in the opened folder: a link under that name is
 * replaced.
 */
Result<void> replace_in(const platform::OpenedFile& folder, TempFileIn& temp, std::string_view leaf);

/**
 * write_file_atomic into an opened folder: the temporary file is made in that folder whatever its
 * path leads to since, and renamed over `leaf` there.
 */
Result<void> write_file_atomic_in(const platform::OpenedFile& folder, std::string_view leaf, std::string_view bytes);

}  // namespace zorv
