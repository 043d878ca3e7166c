#pragma once
// Room on the disk a setup step writes to, and the words for its lack.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/failure.hpp"

namespace zorv {

/** Bytes this user may still write on the disk that holds `folder`; none when it cannot be told. */
std::optional<uint64_t> free_bytes_in(const std::filesystem::path& folder);

/** "<name> needs 7.8 GB; 3.1 GB is free in <folder>." */
std::string needs_more_space_text(const std::string& name, uint64_t needed, uint64_t free,
                                  const std::filesystem::path& folder);

/** "The disk is full: <name> does not fit in <folder>." */
std::string disk_full_text(const std::string& name, const std::filesystem::path& folder);

/**
 * A setup step's failed write of `item`: a full disk in the setup's words (which file did not fit in
 * which folder), any other error as its kind about the item.
 */
Failure setup_write_failure(int error_number, const std::string& name, const std::filesystem::path& folder,
                            const std::filesystem::path& item);

/** Decimal sizes as the setup wizard writes them: "7.8 GB" from 1 GB on, "12.5 MB", "340 KB", "19 bytes". */
std::string decimal_size_text(uint64_t bytes);

}  // namespace zorv
