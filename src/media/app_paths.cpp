/*
 * Derives all three page paths from one lookup of the backend folder, so without that folder the
 * page gets a failure and no partial answer.
 */
#include "media/app_paths.hpp"

#include "core/text.hpp"
#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {

Answer app_paths() {
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", "Zorv engine folder not found");
  return Json{{"root", path_for_page(backend->native())},
              {"comfy", path_for_page((*backend / "ComfyUI").native())},
              {"output", path_for_page(engine_output_dir(*backend).native())}};
}

}  // namespace zorv
