#pragma once
// What the shell needs to build the program's window: the configuration and the embedded files.
#include <span>

#include "core/result.hpp"
#include "webshell/app_config.hpp"
#include "webshell/embedded_asset.hpp"

namespace zorv {

struct AppContext {
  webshell::AppConfig config;
  std::span<const webshell::EmbeddedAsset> assets;
  std::span<const unsigned char> icon_png;
};

/** Reads the embedded configuration; fails when it is malformed or names an icon that is not embedded. */
Result<AppContext> generate_app_context();

}  // namespace zorv
