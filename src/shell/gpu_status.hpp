#pragma once
// What the machine offers: the NVIDIA GPU and its memory, NVENC, battery and power plan.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zorv {

/** A trimmed decimal u32 with an optional leading "+"; none for anything else. */
std::optional<uint32_t> parse_gpu_number(std::string_view text);

/** RtxStatus, keys in their fixed order. Never fails. */
nlohmann::ordered_json rtx_status();

/** GpuMem {used_mb, total_mb, free_mb}, or null when nvidia-smi gives no three numbers. */
nlohmann::ordered_json gpu_mem();

}  // namespace zorv
