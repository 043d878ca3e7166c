#include "media/editor_files.hpp"

#include "core/files.hpp"
#include "core/text.hpp"

namespace zorv {

bool has_extension_ignoring_case(std::string_view path, std::string_view extension) {
  // No character outside ASCII lower-cases into these letters, so an ASCII fold is the full test.
  if (path.size() < extension.size()) return false;
  return ascii_lower(path.substr(path.size() - extension.size())) == extension;
}

Result<std::string> read_editor_text(const std::string& path) {
  if (has_extension_ignoring_case(path, ".zorvedit")) return read_utf8_file(path, kProjectFileLimit);
  if (has_extension_ignoring_case(path, ".cube")) return read_utf8_file(path, kLutFileLimit);
  return fail("Not an Zorv editor project");
}

Result<void> write_editor_text(const std::string& path, std::string_view text) {
  if (!has_extension_ignoring_case(path, ".zorvedit")) return fail("Project files end in .zorvedit");
  // A crash or a full disk mid-save leaves the previous project whole.
  return write_file_atomic(path, text);
}

}  // namespace zorv
