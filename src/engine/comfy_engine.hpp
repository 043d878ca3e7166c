#pragma once
// The local ComfyUI engine on 127.0.0.1:8190: start with its command line, environment and
// shared model-paths file, stop (ours held or left over from an earlier run), and its models folder.
#include <optional>
#include <string>

#include "core/result.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/** True when launched; false when our engine already listens; else the error text. */
Result<bool> engine_start(Engine& slot, const std::optional<std::string>& profile);

/** Ends the held engine (its group), or else our engine on the port with its process tree, then
 *  waits for the port to close (40 probes 250 ms apart at most). A foreign program is never touched. */
void engine_stop(Engine& slot);

/** The models folder the shared model-paths file names, as text. */
Result<std::string> shared_model_paths();

}  // namespace zorv
