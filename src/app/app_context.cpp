/*
 * Builds the window's context from embedded files. The configuration is parsed first because it
 * names the icon that is looked up next.
 */
#include "app/app_context.hpp"

#include <string_view>

#include "webshell/embedded_resources.hpp"

namespace zorv {

Result<AppContext> generate_app_context() {
  const auto text = webshell::embedded_file("app.config.json");
  if (!text) return fail(FailureKind::not_found, "app.config.json", "the application configuration is not embedded");
  auto config = webshell::parse_app_config(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!config) return config.failure();
  const auto icon = webshell::embedded_file(config->icon);
  if (!icon)
    return fail(FailureKind::not_found, config->icon, "the default window icon " + config->icon + " is not embedded");
  // The configuration is moved in, while the assets and the icon are spans that own nothing and
  // point at bytes held elsewhere.
  return AppContext{std::move(*config), webshell::embedded_assets(), *icon};
}

}  // namespace zorv
