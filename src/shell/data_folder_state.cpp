#include "shell/data_folder_state.hpp"

#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"
#include "shell/locators.hpp"

namespace zorv {

bool folder_read_only(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM);
}

Json data_folder_state() {
  const auto data = data_dir();
  if (!data) return Json{{"folder", nullptr}, {"read_only", false}};
  return Json{{"folder", path_text(*data)}, {"read_only", folder_read_only(*data)}};
}

}  // namespace zorv
