/*
 * Asks the system with access() whether a folder can be written or, when missing, made. The two
 * answers exclude each other at any one moment, because the first needs an error other than ENOENT
 * and the second needs exactly that one.
 */
#include "shell/data_folder_state.hpp"

#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"
#include "shell/locators.hpp"

namespace zorv {

bool folder_read_only(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM);
}

bool folder_cannot_be_made(const std::filesystem::path& folder) {
  if (::access(folder.c_str(), F_OK) == 0 || errno != ENOENT) return false;
  // The nearest folder above it that is there decides.
  std::filesystem::path up = std::filesystem::absolute(folder).parent_path();
  while (::access(up.c_str(), F_OK) != 0 && up.has_relative_path()) up = up.parent_path();
  // Making an entry takes both write and search permission. For /a/b/c where only /a exists, it is
  // /a that is tested.
  return ::access(up.c_str(), W_OK | X_OK) != 0;
}

bool folder_keeps_nothing(const std::filesystem::path& folder) {
  return folder_read_only(folder) || folder_cannot_be_made(folder);
}

Json data_folder_state() {
  const auto data = data_dir();
  if (!data) return Json{{"folder", nullptr}, {"read_only", false}, {"cannot_make", false}};
  return Json{{"folder", path_text(*data)},
              {"read_only", folder_read_only(*data)},
              {"cannot_make", folder_cannot_be_made(*data)}};
}

}  // namespace zorv
