#pragma once
// The engine's "input", "output" and "temp" folders, which the page may load files from.
#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/**
 * With a backend folder: creates input, output and temp under its "ComfyUI" folder (or under the
 * backend folder itself when it has none) and allows each in the asset scope. Without one: nothing.
 * A failure names the folder.
 */
Result<void> prepare_exchange_folders(AppHandle& app);

}  // namespace zorv
