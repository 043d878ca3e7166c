/*
 * Opens the output folder, reveals files, and resolves or deletes single outputs named by the
 * page. Except for revealing, which passes the path on as it is, work on a single file starts by
 * resolving the page's path inside the output folder and stops at the first failure. Deleting then
 * works on the entry in its opened folder.
 */
#include "media/output_files.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "media/output_mark.hpp"
#include "media/sidecars.hpp"
#include "platform/file_manager.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {

Result<void> open_output_folder() {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const auto folder = engine_output_dir(*backend);
  // Checked before the folder is created, so that a link leading nowhere is reported as that and
  // not as a failed creation.
  if (auto dangling = dangling_link_failure(folder)) return *dangling;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return platform::os_failure(ec, folder);
  return platform::open_folder(folder);
}

Result<void> reveal_path(std::string_view path) { return platform::show_in_folder(std::filesystem::path(path)); }

Result<std::string> output_file_path(std::string_view page_path) {
  auto real = resolve_in_output_folder(page_path);
  if (!real) return real.failure();
  if (!path_is_regular_file(*real)) return fail(FailureKind::unsupported, page_path, "not a regular file");
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const auto output = engine_output_dir(*backend);
  auto real_output = canonical_existing(output);
  if (!real_output) return real_output.failure();
  // The resolved path is put back under the folder's unresolved name. If /a/output links to
  // /mnt/d, the file /mnt/d/x/v.mp4 is relative "x/v.mp4" and is answered as /a/output/x/v.mp4.
  return path_for_page((output / real->lexically_relative(*real_output)).native());
}

Result<std::string> new_output_file_path(std::string_view page_path, std::string_view mark) {
  auto path = output_file_path(page_path);
  if (!path) return path;
  // The check itself can fail, which is passed on as its own failure and not taken for an old
  // file.
  auto fresh = changed_since(*path, mark);
  if (!fresh) return fresh.failure();
  if (!*fresh)
    return fail(FailureKind::already_exists, page_path, "The engine named an earlier render as this job's result.");
  return path;
}

Result<void> delete_output(std::string_view page_path) {
  auto output = resolve_in_output_folder(page_path);
  if (!output) return output.failure();
  auto folder = open_output_entry_folder(*output);
  if (!folder) return folder.failure();
  const std::string name = output->filename().native();
  folder->remove_entry(sidecar_path(name).native());  // most outputs have no recipe; that is no failure
  // A file, never a folder, even an empty one.
  if (const int e = folder->remove_entry(name); e != 0) return platform::os_failure(e, *output);
  return {};
}

}  // namespace zorv
