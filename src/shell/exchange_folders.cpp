/*
 * Makes the three folders one at a time and allows each for the page once it is known to be a
 * directory. The first failure ends the work, leaving earlier folders made and allowed.
 */
#include "shell/exchange_folders.hpp"

#include <cerrno>
#include <system_error>

#include "core/text.hpp"
#include "platform/file_lock.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {

Result<void> prepare_exchange_folders(AppHandle& app) {
  const auto backend = backend_dir();
  if (!backend) return {};
  std::error_code ec;
  const fs::path base = fs::is_directory(*backend / "ComfyUI", ec) ? *backend / "ComfyUI" : *backend;
  for (const char* name : {"input", "output", "temp"}) {
    const auto folder = base / name;
    // Made private to the user, as the data folder they may sit in is.
    fs::create_directories(base, ec);
    // EEXIST passes here, and the directory check below then turns away a plain file of that name.
    if (const int e = platform::make_folder(folder, 0700); !ec && e != 0 && e != EEXIST)
      ec = {e, std::generic_category()};
    if (ec || !fs::is_directory(folder, ec))
      return ec ? platform::os_failure(ec, folder) : fail(FailureKind::not_a_folder, folder.native());
    app.allow_asset_dir(folder);
  }
  return {};
}

}  // namespace zorv
