#include "media/sidecars.hpp"

#include "core/files.hpp"
#include "core/name_fit.hpp"
#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {

std::filesystem::path sidecar_path(const std::filesystem::path& output) {
  auto path = output;
  path += ".zorv.json";
  return path;
}

Result<void> write_sidecar(std::string_view page_path, std::string_view recipe) {
  auto output = resolve_in_output_folder(page_path);
  if (!output) return output.failure();
  const std::string sidecar = sidecar_path(output->filename()).native();
  if (sidecar.size() > kNameMax)
    return fail(FailureKind::name_too_long, output->filename().native(),
                "The name " + path_text(output->filename()) + " is too long to keep a recipe beside it.");
  // Written in the folder opened and checked: a link swapped in for a folder on the way since leads
  // nowhere. A new file renamed into place replaces a link planted under the sidecar's name instead
  // of writing through it, and a crash mid-write leaves the old recipe whole.
  auto folder = open_output_entry_folder(*output);
  if (!folder) return folder.failure();
  // A recipe belongs to the render it was written for: a render is recorded once, and a later job
  // that an engine's answer led to an earlier render never writes over that render's recipe.
  if (folder->file_mode(sidecar)) return fail(FailureKind::already_exists, (folder->real_path() / sidecar).native());
  return write_file_atomic_in(*folder, sidecar, recipe);
}

Result<std::optional<std::string>> read_sidecar(std::string_view page_path) {
  const std::optional<std::string> none;
  auto output = resolve_in_output_folder(page_path);
  if (!output) return none;
  // A sidecar that is a link leading out of the output folder is not read.
  const auto backend = backend_dir();
  if (!backend) return none;
  auto folder = canonical_existing(engine_output_dir(*backend));
  auto sidecar = canonical_existing(sidecar_path(*output));
  if (!folder || !sidecar || !lies_strictly_inside(*sidecar, *folder)) return none;
  // What was opened is checked again, and read: a link swapped in under the name since leads nowhere.
  auto opened = platform::open_for_reading(*sidecar);
  if (opened && !lies_strictly_inside(opened->real_path(), *folder)) return none;
  auto text = opened ? read_utf8_opened(*opened, kSidecarLimit) : Result<std::string>(opened.failure());
  if (!text) {
    Failure failure = text.failure();
    failure.text = "The recipe beside this file cannot be read: " + failure.text;
    return failure;
  }
  return std::optional<std::string>(std::move(*text));
}

}  // namespace zorv
