#pragma once
// What the build embeds in the program (the source is generated from dist/ and the named files).
#include <optional>
#include <span>
#include <string_view>

#include "webshell/embedded_asset.hpp"

namespace zorv::webshell {

/** The built front-end, sorted by key. */
std::span<const EmbeddedAsset> embedded_assets();

/** A file embedded as it is, by the name the build gave it ("app.config.json", "icon"). */
std::optional<std::span<const unsigned char>> embedded_file(std::string_view name);

}  // namespace zorv::webshell
