#include "media/output_folder.hpp"

#include <string>
#include <system_error>

#include "media/containment.hpp"
#include "shell/locators.hpp"

namespace zorv {

std::filesystem::path engine_output_dir(const std::filesystem::path& backend) {
  std::error_code ec;
  const auto comfy = backend / "ComfyUI";
  if (std::filesystem::is_directory(comfy, ec)) return comfy / "output";
  return backend / "output";
}

Result<std::filesystem::path> resolve_in_output_folder(std::string_view page_path) {
  const auto backend = backend_dir();
  if (!backend) return fail(std::string(kRootNotFoundText));
  return resolve_inside(engine_output_dir(*backend), page_path, kOutsideOutputFolderText);
}

}  // namespace zorv
