#pragma once
// The application's folder paths as the page sees them.
#include "commands/call.hpp"

namespace zorv {

/** {root, comfy, output}: the backend folder, its "ComfyUI" folder and the engine output folder. */
Answer app_paths();

}  // namespace zorv
