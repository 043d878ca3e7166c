/*
 * Checks page paths in two stages. The path is joined and resolved to a canonical entry, which is
 * compared with the canonical folder; before a removal, the entry's parent is opened and the
 * folder actually reached is compared again.
 */
#include "media/containment.hpp"

#include <string>
#include <system_error>

#include "platform/os_failure.hpp"

namespace zorv {

namespace fs = std::filesystem;

fs::path join_page_path(const fs::path& base, std::string_view page_path) {
  const fs::path given{std::string(page_path)};
  const fs::path joined = given.is_absolute() ? given : base / given;
  // lexically_normal keeps a trailing separator as an empty last component; drop it.
  fs::path normal = joined.lexically_normal();
  // "/out/a/" has an empty file name, so its parent path "/out/a" is taken.
  if (!normal.empty() && normal.filename().empty()) normal = normal.parent_path();
  return normal;
}

Result<fs::path> canonical_existing(const fs::path& path) {
  std::error_code ec;
  auto canonical = fs::canonical(path, ec);
  if (ec) return platform::os_failure(ec, path);
  return canonical;
}

// Whole components are compared: "/output/x" is not inside "/out", though its text starts the
// same. Equal paths use up both sides together and give false.
bool lies_strictly_inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

Result<fs::path> resolve_inside(const fs::path& folder, std::string_view page_path, std::string_view outside_text) {
  auto root = canonical_existing(folder);
  if (!root) return root.failure();
  const fs::path joined = join_page_path(*root, page_path);
  auto resolved = canonical_existing(joined);
  if (!resolved) return resolved.failure();
  if (!lies_strictly_inside(*resolved, *root)) return fail(FailureKind::refused, page_path, std::string(outside_text));
  return resolved;
}

Result<platform::OpenedFile> open_entry_folder(const fs::path& entry, const fs::path& folder,
                                               std::string_view outside_text) {
  auto opened = platform::open_directory(entry.parent_path());
  if (!opened) return opened;
  const fs::path& real = opened->real_path();
  // An entry directly in the folder has the folder itself as parent, so equality is accepted here.
  if (real != folder && !lies_strictly_inside(real, folder))
    return fail(FailureKind::refused, entry.native(), std::string(outside_text));
  return opened;
}

}  // namespace zorv
