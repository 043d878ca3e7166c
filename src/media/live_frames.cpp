#include "media/live_frames.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoBackendText = "Private backend unavailable";
constexpr const char* kInvalidFrameText = "Invalid preview frame";
// A kept frame is as large as the engine wrote it.
constexpr uint64_t kNoFrameLimit = std::numeric_limits<uint64_t>::max();
constexpr std::array<std::string_view, 4> kImageExtensions = {"png", "jpg", "jpeg", "webp"};

// The engine keeps its temporary files one level down, in "temp" inside the folder it is given.
Result<fs::path> engine_temp_folder() {
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", kNoBackendText);
  return canonical_existing(*backend / "ComfyUI" / "temp" / "temp");
}

}  // namespace

Result<fs::path> preview_frame_path(std::string_view filename, std::string_view subfolder) {
  auto temp = engine_temp_folder();
  if (!temp) return temp.failure();
  // The subfolder and then the name are joined one after the other, each able to replace or climb.
  const fs::path in_subfolder = join_page_path(*temp, subfolder);
  auto frame = canonical_existing(join_page_path(in_subfolder, filename));
  if (!frame) return frame.failure();
  std::error_code ec;
  if (!lies_strictly_inside(*frame, *temp) || fs::is_directory(*frame, ec))
    return fail(FailureKind::refused, filename, kInvalidFrameText);
  return frame;
}

Answer save_live_frame(std::string_view filename, std::string_view subfolder) {
  auto frame = preview_frame_path(filename, subfolder);
  if (!frame) return frame.failure();
  const std::string name = frame->filename().native();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || !is_valid_utf8(name))
    return fail(FailureKind::unsupported, filename, "Unknown frame format");
  const std::string extension = name.substr(dot + 1);
  bool is_image = false;
  for (auto image : kImageExtensions) is_image = is_image || extension == image;
  if (!is_image) return fail(FailureKind::unsupported, filename, "Preview must be an image");
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", kNoBackendText);
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  const std::string kept_name = "Zorv_Live_" + *stamp + "." + extension;
  // Kept frames are outputs like any other, wherever this layout keeps its outputs.
  const fs::path output = engine_output_dir(*backend);
  std::error_code ec;
  fs::create_directories(output, ec);
  if (ec) return platform::os_failure(ec, output);
  // What was opened is checked again, and read: a link swapped in under the name since leads nowhere.
  auto temp = engine_temp_folder();
  if (!temp) return temp.failure();
  auto opened = platform::open_for_reading(*frame);
  if (!opened) return opened.failure();
  if (!lies_strictly_inside(opened->real_path(), *temp)) return fail(FailureKind::refused, filename, kInvalidFrameText);
  auto bytes = platform::read_whole_file(opened->fd(), opened->status(), name, kNoFrameLimit);
  if (!bytes) return bytes.failure();
  // A temporary name renamed into place: a full disk must not leave half a frame in the Library.
  if (auto written = write_file_atomic(output / kept_name, *bytes); !written) return written.failure();
  return Json{{"filename", kept_name}, {"subfolder", ""}, {"type", "output"}};
}

Result<void> discard_live_frame(std::string_view filename, std::string_view subfolder) {
  auto frame = preview_frame_path(filename, subfolder);
  if (!frame) return frame.failure();
  auto temp = engine_temp_folder();
  if (!temp) return temp.failure();
  auto folder = open_entry_folder(*frame, *temp, kInvalidFrameText);
  if (!folder) return folder.failure();
  if (const int e = folder->remove_entry(frame->filename().native()); e != 0) return platform::os_failure(e, *frame);
  return {};
}

}  // namespace zorv
