#pragma once
// The threads that watch a ComfyUI engine start: the port wait that clears ENGINE_STARTING, and
// two output-pipe threads that copy the engine's lines into "engine.log".
#include <filesystem>
#include <optional>

#include "platform/process.hpp"

namespace zorv {

/** True when 127.0.0.1:8190 accepts a TCP connection within 600 ms. */
bool engine_port_open();

/** <logs>/engine.log, or none without a logs folder. */
std::optional<std::filesystem::path> engine_log_path();

/** Probes the port up to 450 times, 2 s apart, then clears ENGINE_STARTING (detached thread). */
void spawn_engine_port_wait();

/** Writes the log's first line and starts one thread per output pipe taken from the child. */
void spawn_engine_output_pipes(platform::Child& child);

}  // namespace zorv
