/*
 * Works out where cloud results are written and makes sure the folder exists before its path is
 * returned.
 */
#include "cloud/cloud_output.hpp"

#include <system_error>

#include "core/text.hpp"
#include "media/output_folder.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv::cloud {

Result<std::filesystem::path> cloud_output_folder(const std::string& subfolder) {
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", kNoBackendText);
  auto folder = engine_output_dir(*backend);
  // An empty subfolder is skipped, as appending it would leave a trailing separator on the path.
  if (!subfolder.empty()) folder /= subfolder;
  std::error_code ec;
  // A folder that already exists sets no error, so repeated calls succeed.
  std::filesystem::create_directories(folder, ec);
  if (ec) return platform::os_failure(ec, folder);
  return folder;
}

}  // namespace zorv::cloud
