#include "media/app_paths.hpp"

#include "core/text.hpp"
#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {

Answer app_paths() {
  const auto backend = backend_dir();
  if (!backend) return fail(FailureKind::not_found, "", "Zorv engine folder not found");
  return Json{{"root", path_text(*backend)},
              {"comfy", path_text(*backend / "ComfyUI")},
              {"output", path_text(engine_output_dir(*backend))}};
}

}  // namespace zorv
