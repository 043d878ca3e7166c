/*
 * Works out where the engine's output folder is and confines paths to it. The page-path and entry
 * functions look up the backend folder themselves; own_output_subfolder is handed the output
 * folder. A dangling link is reported before a path is resolved or a subfolder made, so its
 * explanation comes ahead of a system error.
 */
#include "media/output_folder.hpp"

#include <string>
#include <system_error>

#include "core/text.hpp"
#include "media/containment.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {

std::filesystem::path engine_output_dir(const std::filesystem::path& backend) {
  std::error_code ec;
  const auto comfy = backend / "ComfyUI";
  // With ec passed, an error does not throw: a folder that cannot be examined counts as absent.
  if (std::filesystem::is_directory(comfy, ec)) return comfy / "output";
  return backend / "output";
}

Failure root_not_found() { return fail(FailureKind::not_found, "", "root not found"); }

std::optional<Failure> dangling_link_failure(const std::filesystem::path& output) {
  std::error_code ec;
  // is_symlink looks at the link itself while exists follows it. A target that cannot be examined
  // leaves ec set, so it is not reported as gone.
  if (!std::filesystem::is_symlink(output, ec) || std::filesystem::exists(output, ec) || ec) return std::nullopt;
  const auto target = std::filesystem::read_symlink(output, ec);
  if (ec) return std::nullopt;
  return fail(FailureKind::not_found, output.native(),
              "The output folder " + path_text(output) + " is missing (it is a link to " + path_text(target) +
                  ", which no longer exists).");
}

Result<std::filesystem::path> resolve_in_output_folder(std::string_view page_path) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const auto output = engine_output_dir(*backend);
  if (auto dangling = dangling_link_failure(output)) return *dangling;
  return resolve_inside(output, page_path, kOutsideOutputFolderText);
}

Result<platform::OpenedFile> open_output_entry_folder(const std::filesystem::path& entry) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  auto root = canonical_existing(engine_output_dir(*backend));
  if (!root) return root.failure();
  return open_entry_folder(entry, *root, kOutsideOutputFolderText);
}

Result<platform::OpenedFile> own_output_subfolder(const std::filesystem::path& output, std::string_view name) {
  const auto folder = output / name;
  if (auto dangling = dangling_link_failure(output)) return *dangling;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return platform::os_failure(ec, folder);
  auto real_output = canonical_existing(output);
  if (!real_output) return real_output.failure();
  auto real = canonical_existing(folder);
  if (!real) return real.failure();
  // The output folder may itself be a link: if it leads to /data/out, "storyboards" must resolve
  // to /data/out/storyboards. A link to a sibling folder is refused too.
  if (*real != *real_output / name)
    return fail(FailureKind::refused, folder.native(), std::string(kOutsideOutputFolderText));
  // What was opened is checked again: a link swapped in for the folder since leads nowhere.
  auto opened = platform::open_directory(*real);
  // A failed open skips this check and returns its own failure.
  if (opened && opened->real_path() != *real)
    return fail(FailureKind::refused, folder.native(), std::string(kOutsideOutputFolderText));
  return opened;
}

}  // namespace zorv
