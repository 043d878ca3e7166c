#include "webshell/app_config.hpp"

#include <nlohmann/json.hpp>

namespace zorv::webshell {

using nlohmann::json;

const std::set<std::string, std::less<>> kWindowOps = {"minimize", "toggleMaximize", "close",    "startDragging",
                                                       "show",     "hide",           "setFocus", "unminimize"};

const WindowConfig* AppConfig::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

const Capability* AppConfig::capability(std::string_view label) const {
  for (const auto& [name, cap] : capabilities)
    if (name == label) return &cap;
  return nullptr;
}

namespace {

WindowConfig read_window(const json& w) {
  WindowConfig c;
  c.label = w.at("label").get<std::string>();
  c.url = w.at("url").get<std::string>();
  c.title = w.at("title").get<std::string>();
  c.width = w.at("width").get<int>();
  c.height = w.at("height").get<int>();
  c.min_width = w.value("minWidth", 0);
  c.min_height = w.value("minHeight", 0);
  c.center = w.value("center", true);
  c.decorations = w.value("decorations", true);
  c.resizable = w.value("resizable", true);
  c.visible = w.value("visible", true);
  c.focus = w.value("focus", true);
  if (c.width <= 0 || c.height <= 0 || c.min_width < 0 || c.min_height < 0)
    throw std::invalid_argument("window \"" + c.label + "\" has an invalid size");
  return c;
}

Capability read_capability(const json& c) {
  Capability cap;
  const json ops = c.value("windowOps", json::array());
  for (const auto& op : ops) {
    const auto name = op.get<std::string>();
    if (!kWindowOps.contains(name)) throw std::invalid_argument("unknown window operation \"" + name + "\"");
    cap.window_ops.insert(name);
  }
  cap.events = c.value("events", false);
  cap.notifications = c.value("notifications", false);
  return cap;
}

}  // namespace

Result<AppConfig> parse_app_config(std::string_view json_text) {
  try {
    const json doc = json::parse(json_text);
    AppConfig c;
    c.product_name = doc.at("productName").get<std::string>();
    c.version = doc.at("version").get<std::string>();
    c.identifier = doc.at("identifier").get<std::string>();
    const json& pkg = doc.at("package");
    c.package_name = pkg.at("name").get<std::string>();
    c.authors = pkg.value("authors", "");
    c.description = pkg.value("description", "");
    c.short_name = pkg.at("shortName").get<std::string>();
    for (const auto& w : doc.at("windows")) c.windows.push_back(read_window(w));
    const json& security = doc.at("security");
    c.csp = security.value("csp", "");
    const json& assets = security.at("assetProtocol");
    c.asset_protocol = assets.value("enable", false);
    c.asset_scope = assets.value("scope", std::vector<std::string>{});
    const json capabilities = doc.value("capabilities", json::object());
    for (const auto& [label, cap] : capabilities.items()) c.capabilities.emplace_back(label, read_capability(cap));
    c.icon = doc.at("icon").get<std::string>();
    if (c.windows.empty()) return fail("the application configuration declares no window");
    return c;
  } catch (const std::exception& e) {
    return fail(std::string("invalid application configuration: ") + e.what());
  }
}

}  // namespace zorv::webshell
