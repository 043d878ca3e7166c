#include "media/editor_files.hpp"

#include "core/files.hpp"
#include "core/text.hpp"
#include "platform/opened_file.hpp"

namespace zorv {
namespace {

constexpr const char* kNotAProjectText = "Not an Zorv editor project";

}  // namespace

bool has_extension_ignoring_case(std::string_view path, std::string_view extension) {
  // No character outside ASCII lower-cases into these letters, so an ASCII fold is the full test.
  if (path.size() < extension.size()) return false;
  return ascii_lower(path.substr(path.size() - extension.size())) == extension;
}

Result<std::string> read_editor_text(const std::string& path) {
  const bool project = has_extension_ignoring_case(path, ".zorvedit");
  if (!project && !has_extension_ignoring_case(path, ".cube"))
    return fail(FailureKind::unsupported, path, kNotAProjectText);
  // The file opened is checked, not its name: a link named like a project that leads to any other
  // file is refused, and one that leads to a project or a LUT is read.
  auto opened = platform::open_following_links(path);
  if (!opened) return opened.failure();
  if (!has_extension_ignoring_case(opened->real_path().native(), project ? ".zorvedit" : ".cube"))
    return fail(FailureKind::unsupported, path, kNotAProjectText);
  return read_utf8_opened(*opened, project ? kProjectFileLimit : kLutFileLimit);
}

Result<void> write_editor_text(const std::string& path, std::string_view text) {
  if (!has_extension_ignoring_case(path, ".zorvedit"))
    return fail(FailureKind::invalid_input, path, "Project files end in .zorvedit");
  // A crash or a full disk mid-save leaves the previous project whole.
  return write_file_atomic(path, text);
}

}  // namespace zorv
