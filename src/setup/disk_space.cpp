/*
 * Asks the file system for the room left and words sizes and full-disk messages for the user.
 * setup_write_failure sorts a failed write by its error number: a full disk gets the text of
 * disk_full_text, and other errors pass to platform::os_failure. No state is kept between calls.
 */
#include "setup/disk_space.hpp"

#include <sys/statvfs.h>

#include <cstdio>

#include "core/text.hpp"
#include "platform/os_failure.hpp"

namespace zorv {

std::optional<uint64_t> free_bytes_in(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes, without those reserved for root; widening first
  // keeps the product from overflowing where the count is a 32-bit type.
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string needs_more_space_text(const std::string& name, uint64_t needed, uint64_t free,
                                  const std::filesystem::path& folder) {
  return name + " needs " + decimal_size_text(needed) + "; " + decimal_size_text(free) + " is free in " +
         path_text(folder) + ".";
}

std::string disk_full_text(const std::string& name, const std::filesystem::path& folder) {
  return "The disk is full: " + name + " does not fit in " + path_text(folder) + ".";
}

Failure setup_write_failure(int error_number, const std::string& name, const std::filesystem::path& folder,
                            const std::filesystem::path& item) {
  if (platform::os_failure_kind(error_number) != FailureKind::no_space) return platform::os_failure(error_number, item);
  Failure failure = fail(FailureKind::no_space, folder.native(), disk_full_text(name, folder));
  failure.detail = platform::os_error_detail(error_number);
  return failure;
}

// Units are powers of 1000: 999,499 bytes gives "999 KB", 999,500 gives "1.0 MB".
std::string decimal_size_text(uint64_t bytes) {
  char text[32];
  const auto value = static_cast<double>(bytes);
  // A size that would round up to 1000 of a unit is written in the next one.
  if (bytes >= 999'950'000)
    std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
  else if (bytes >= 999'500)
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  else if (bytes >= 1'000)
    std::snprintf(text, sizeof text, "%.0f KB", value / 1e3);
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace zorv
