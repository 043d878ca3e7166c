#include "media/filter_scripts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "platform/retrying_io.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "editor-scripts";
constexpr time_t kStaleSeconds = 60;

bool is_script_name(const std::string& name) { return name.starts_with("filter_") && name.ends_with(".txt"); }

Result<fs::path> script_folder() {
  const auto data = data_dir();
  if (!data) return fail("The program's data folder is not known (HOME is not set)");
  const fs::path folder = *data / kFolderName;
  std::error_code ec;
  fs::create_directories(*data, ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return fail("The folder " + path_text(folder) + " is not this user's own");
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return fail(os_error_text(errno));
  return folder;
}

}  // namespace

Result<fs::path> write_filter_script(const std::string& filter) {
  auto folder = script_folder();
  if (!folder) return folder.failure();
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  std::string name = (*folder / ("filter_" + *stamp + "_XXXXXX.txt")).string();
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  const int write_error = platform::write_all(fd, filter);
  const int close_error = ::close(fd) == 0 ? 0 : errno;
  if (write_error != 0 || close_error != 0) {
    ::unlink(name.c_str());
    return fail(os_error_text(write_error != 0 ? write_error : close_error));
  }
  return fs::path(name);
}

void remove_stale_filter_scripts() {
  const auto data = data_dir();
  if (!data) return;
  const time_t now = std::time(nullptr);
  std::error_code ec;
  for (fs::directory_iterator it(*data / kFolderName, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < kStaleSeconds) continue;
    if (is_script_name(it->path().filename().native())) ::unlink(it->path().c_str());
  }
}

}  // namespace zorv
