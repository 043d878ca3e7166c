/*
 * Turns the configuration's JSON text into an AppConfig, or into an invalid_input Failure that
 * says what is wrong. parse_app_config walks the document from the top and hands each window and
 * capability to a reader of its own. Required values go through the field helpers, which throw a
 * ConfigFault naming the key, while optional ones take a default. The exceptions end in
 * parse_app_config's catch clauses, so a half-filled configuration is not returned.
 */
#include "webshell/app_config.hpp"

#include <nlohmann/json.hpp>

namespace zorv::webshell {

using nlohmann::json;

const std::set<std::string, std::less<>> kWindowOps = {"minimize", "toggleMaximize", "close",    "startDragging",
                                                       "show",     "hide",           "setFocus", "unminimize"};

// The pointer leads into `windows`, so it holds only while that vector is unchanged. With
// duplicate labels the first window wins; an unknown label gives null.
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

// What is wrong with the configuration, in words that name the field; the JSON library's own
// wording names neither.
struct ConfigFault : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The result refers into `record`, which must outlive it. A key holding null counts as present and
// is left to the caller's type check.
const json& field(const json& record, const std::string& key) {
  if (!record.is_object()) throw ConfigFault("a record is expected where \"" + key + "\" should be");
  const auto it = record.find(key);
  if (it == record.end()) throw ConfigFault("\"" + key + "\" is missing");
  return *it;
}

std::string text_field(const json& record, const std::string& key) {
  const json& value = field(record, key);
  if (!value.is_string()) throw ConfigFault("\"" + key + "\" is not a text");
  return value.get<std::string>();
}

// A number written with a fraction is refused, even 800.0, because the JSON library stores it as
// floating point.
int whole_field(const json& record, const std::string& key) {
  const json& value = field(record, key);
  if (!value.is_number_integer()) throw ConfigFault("\"" + key + "\" is not a whole number");
  return value.get<int>();
}

WindowConfig read_window(const json& w) {
  WindowConfig c;
  c.label = text_field(w, "label");
  c.url = text_field(w, "url");
  c.title = text_field(w, "title");
  c.width = whole_field(w, "width");
  c.height = whole_field(w, "height");
  // A default stands in only for an absent key. A present value that cannot be converted, null
  // included, throws the library's type error, which is reported without the field's name.
  c.min_width = w.value("minWidth", 0);
  c.min_height = w.value("minHeight", 0);
  c.center = w.value("center", true);
  c.decorations = w.value("decorations", true);
  c.resizable = w.value("resizable", true);
  c.visible = w.value("visible", true);
  c.focus = w.value("focus", true);
  // Zero is refused for the size itself but allowed for the minimums, where it is also the
  // default.
  if (c.width <= 0 || c.height <= 0 || c.min_width < 0 || c.min_height < 0)
    throw ConfigFault("the window \"" + c.label + "\" has an invalid size");
  return c;
}

Capability read_capability(const json& c) {
  Capability cap;
  const json ops = c.value("windowOps", json::array());
  for (const auto& op : ops) {
    const auto name = op.get<std::string>();
    // One unknown name refuses the whole configuration, not just this capability.
    if (!kWindowOps.contains(name)) throw ConfigFault("the window operation \"" + name + "\" is unknown");
    cap.window_ops.insert(name);
  }
  cap.events = c.value("events", false);
  cap.notifications = c.value("notifications", false);
  return cap;
}

}  // namespace

Result<AppConfig> parse_app_config(std::string_view json_text) {
  const auto refused = [](const std::string& reason, const char* detail) {
    Failure failure =
        fail(FailureKind::invalid_input, "", "The application configuration is not valid: " + reason + ".");
    failure.detail = detail;
    return failure;
  };
  try {
    const json doc = json::parse(json_text);
    AppConfig c;
    c.product_name = text_field(doc, "productName");
    c.version = text_field(doc, "version");
    c.identifier = text_field(doc, "identifier");
    // `pkg` and the references below point into `doc`, so `doc` has to stay alive and unchanged
    // until the last field is read.
    const json& pkg = field(doc, "package");
    c.package_name = text_field(pkg, "name");
    c.authors = pkg.value("authors", "");
    c.description = pkg.value("description", "");
    c.short_name = text_field(pkg, "shortName");
    const json& windows = field(doc, "windows");
    if (!windows.is_array()) throw ConfigFault("\"windows\" is not a list");
    for (const auto& w : windows) c.windows.push_back(read_window(w));
    const json& security = field(doc, "security");
    c.csp = security.value("csp", "");
    // The object itself is required but its members are not: "assetProtocol": {} gives a disabled
    // protocol with an empty scope.
    const json& assets = field(security, "assetProtocol");
    c.asset_protocol = assets.value("enable", false);
    c.asset_scope = assets.value("scope", std::vector<std::string>{});
    // items() only refers to its object, so the value is kept in a named variable for the length
    // of the loop.
    const json capabilities = doc.value("capabilities", json::object());
    for (const auto& [label, cap] : capabilities.items()) c.capabilities.emplace_back(label, read_capability(cap));
    c.icon = text_field(doc, "icon");
    // "windows": [] passes the list check above and is refused here.
    if (c.windows.empty()) throw ConfigFault("it declares no window");
    return c;
  } catch (const json::parse_error& e) {
    Failure failure = fail(FailureKind::invalid_input, "",
                           "The application configuration is not valid JSON (byte " + std::to_string(e.byte) + ").");
    failure.detail = e.what();
    return failure;
  } catch (const ConfigFault& e) {
    // The fault's text completes the sentence, as in: The application configuration is not valid:
    // "title" is missing.
    return refused(e.what(), "");
  } catch (const json::exception& e) {
    return refused("a field holds a value of the wrong type", e.what());
  }
}

}  // namespace zorv::webshell
