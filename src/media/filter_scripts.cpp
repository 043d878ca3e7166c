/*
 * Keeps ffmpeg filter graphs as short-lived script files in one private folder below the program's
 * data folder. Writing makes the folder if needed and gives each script a name of its own, so
 * exports running side by side do not share one. The clean-up goes through the same folder and
 * relies on the same name pattern, so the two must change together.
 */
#include "media/filter_scripts.hpp"

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "platform/file_system.hpp"
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "editor-scripts";
constexpr std::chrono::seconds kStaleAge{60};

bool is_script_name(const std::string& name) { return name.starts_with("filter_") && name.ends_with(".txt"); }

Result<fs::path> script_folder() {
  const auto data = data_dir();
  if (!data) return fail(FailureKind::not_found, "", "The program's data folder is not known (HOME is not set)");
  const fs::path folder = *data / kFolderName;
  std::error_code ec;
  // The error is not looked at here: if the data folder could not be made, making the private
  // folder inside it fails and reports that.
  fs::create_directories(*data, ec);
  if (auto made = platform::make_private_folder(folder); !made) return made.failure();
  return folder;
}

}  // namespace

Result<fs::path> write_filter_script(const std::string& filter) {
  auto folder = script_folder();
  if (!folder) return folder.failure();
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  std::string name = (*folder / ("filter_" + *stamp + "_XXXXXX.txt")).string();
  // The 4 is the length of ".txt", the part of the name that follows the X's to be replaced.
  platform::UniqueFd file = platform::create_unique_file(name, 4);
  if (!file) return platform::os_failure(errno, *folder);
  const int write_error = platform::write_all(file.get(), filter);
  // Closing can report a write that failed late, so it counts as well; a half-written script is
  // removed, and the write's own error is the one reported first.
  const int close_error = file.close();
  if (write_error != 0 || close_error != 0) {
    platform::remove_file(name);
    return platform::os_failure(write_error != 0 ? write_error : close_error, *folder);
  }
  return fs::path(name);
}

void remove_stale_filter_scripts() {
  const auto data = data_dir();
  if (!data) return;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(*data / kFolderName, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // The entry's own status is read, so links are skipped, and its separate error code lets one
    // unreadable entry pass without ending the loop.
    if (!fs::is_regular_file(it->symlink_status(entry_ec)) || entry_ec) continue;
    const auto written = fs::last_write_time(it->path(), entry_ec);
    if (entry_ec || now - written < kStaleAge) continue;
    if (is_script_name(it->path().filename().native())) platform::remove_file(it->path());
  }
}

}  // namespace zorv
