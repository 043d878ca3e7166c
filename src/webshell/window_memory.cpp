/*
 * Turns a window size into a short JSON text and back, and keeps that text as one file in a folder
 * the caller names. Reading passes from file to text to checked size, and a failure at any step
 * gives no size instead of an error.
 */
#include "webshell/window_memory.hpp"

#include "core/files.hpp"
#include "core/json.hpp"

namespace zorv::webshell {
namespace {

constexpr int kLargest = 1 << 15;  // larger than any screen; a bigger number is not a size
constexpr uint64_t kMostBytes = 4096;

// Anything but a whole number from 1 to 32768 gives none, so 800.5 and "800" are both refused.
std::optional<int> side(const Json& json, const char* name) {
  const auto found = json.find(name);
  if (found == json.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<int64_t>();
  if (value <= 0 || value > kLargest) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<WindowSize> read_window_size(std::string_view text) {
  const Json json = Json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto width = side(json, "width");
  const auto height = side(json, "height");
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

std::string window_size_text(WindowSize size) {
  return Json{{"width", size.width}, {"height", size.height}}.dump() + "\n";
}

std::optional<WindowSize> remembered_window_size(const std::filesystem::path& folder) {
  auto text = read_utf8_file(folder / kWindowSizeFile, kMostBytes);
  if (!text) return std::nullopt;
  return read_window_size(*text);
}

Result<void> remember_window_size(const std::filesystem::path& folder, WindowSize size) {
  // The error code keeps a failure here from throwing; the caller learns of trouble through the
  // write's result.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return write_file_atomic(folder / kWindowSizeFile, window_size_text(size));
}

}  // namespace zorv::webshell
