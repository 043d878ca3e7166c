#pragma once
// The application configuration: identity, the windows, web-view security, the asset scope, what
// the page may ask of the shell, and the default icon. Read once at start-up.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace zorv::webshell {

struct WindowConfig {
  std::string label;
  std::string url;  // page path in the embedded assets
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool center = true;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
};

struct Capability {
  std::set<std::string> window_ops;  // the page's window operations, by the bridge's names
  bool events = false;
  bool notifications = false;
};

struct AppConfig {
  std::string product_name, version, identifier;
  std::string package_name, authors, description, short_name;
  std::vector<WindowConfig> windows;
  std::string csp;  // "{media}" stands for the media server's origin
  bool asset_protocol = false;
  std::vector<std::string> asset_scope;
  std::vector<std::pair<std::string, Capability>> capabilities;  // by window label
  std::string icon;  // name of the embedded default icon (a 32 x 32 RGBA PNG)

  const WindowConfig* window(std::string_view label) const;
  const Capability* capability(std::string_view label) const;
};

/** The window operations that a capability may name. */
extern const std::set<std::string, std::less<>> kWindowOps;

Result<AppConfig> parse_app_config(std::string_view json_text);

}  // namespace zorv::webshell
