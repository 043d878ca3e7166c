#pragma once
// Whether the program on the ComfyUI engine port is this backend's own engine.
#include <cstdint>
#include <optional>

namespace zorv {

/** The process listening on 127.0.0.1:8190, if any. */
std::optional<uint32_t> find_port_owner_pid();

/** True when the process runs this backend's engine python (its executable, links resolved) in
 *  this backend's ComfyUI folder: a system python alone, as a venv's python is, never passes. */
bool is_runtime_python_pid(uint32_t pid);

}  // namespace zorv
