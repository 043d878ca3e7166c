#include "app/session_profile.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace zorv {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& made_copy() {
  static std::optional<fs::path> copy;
  return copy;
}

}  // namespace

std::optional<fs::path> session_copy_of_profile(const fs::path& profile) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string name = (temp / "tolvane-session-XXXXXX").string();
  if (!::mkdtemp(name.data())) return std::nullopt;  // made 0700: the copy is the user's alone
  const fs::path copy(name);
  // The stored data only; the cache starts empty.
  fs::copy(profile / "data", copy / "data", fs::copy_options::recursive, ec);
  made_copy() = copy;
  return copy;
}

void remove_session_profile() {
  if (!made_copy()) return;
  std::error_code ec;
  fs::remove_all(*made_copy(), ec);
}

}  // namespace zorv
