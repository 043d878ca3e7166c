#include <filesystem>
#include <fstream>
#include <string>

#include "platform/battery.hpp"

namespace zorv::platform {
namespace {

std::string first_word(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

bool on_battery(const std::filesystem::path& root) {
  std::error_code ec;
  bool have_mains = false, mains_online = false, discharging = false;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    const std::string type = first_word(entry.path() / "type");
    if (type == "Mains" || type == "USB") {
      have_mains = true;
      mains_online = mains_online || first_word(entry.path() / "online") == "1";
    } else if (type == "Battery") {
      discharging = discharging || first_word(entry.path() / "status") == "Discharging";
    }
  }
  // A desktop (no supply at all) is on mains; with an adapter, its line status decides.
  return have_mains ? !mains_online : discharging;
}

}  // namespace zorv::platform
