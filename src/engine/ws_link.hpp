#pragma once
// The one WebSocket link to the ComfyUI engine: every text message becomes a "comfy-ws" event.
#include <string>

#include "commands/app_handle.hpp"

namespace zorv {

/** Starts the link thread on the first call in the process's life; later calls change nothing. */
void start_comfy_ws_link(const std::string& client_id, AppHandle& app);

}  // namespace zorv
