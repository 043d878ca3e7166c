#include "webshell/init_script.hpp"

#include <nlohmann/json.hpp>

namespace zorv::webshell {

std::string shell_init_script(std::string_view app_origin, std::string_view key, std::string_view media_base) {
  const auto js = [](std::string_view s) { return nlohmann::json(std::string(s)).dump(); };
  return "(() => {\n"
         "  if (window !== window.top || location.origin !== " +
         js(app_origin) +
         ") return;\n"
         "  const key = " +
         js(key) +
         ";\n"
         "  const channel = window.webkit.messageHandlers.zorv;\n"
         // The arguments go as JSON text with its length: the program reads the small parts of a call
         // first, refuses one too large before converting its text, and reads the text off the window's loop.
         "  const post = (kind, name, args) => {\n"
         "    const text = JSON.stringify(args ?? {});\n"
         "    return channel.postMessage({ key, kind, name, size: text.length, args: text });\n"
         "  };\n"
         "  const sinks = new Set();\n"
         "  Object.defineProperty(window, \"__zorvShellDeliver\", {\n"
         "    value: (batch) => { for (const [event, payload] of batch) for (const s of sinks) try { s(event, "
         "payload); } catch (e) { console.error(e); } },\n"
         "  });\n"
         "  Object.defineProperty(window, \"__zorvShell\", {\n"
         "    value: Object.freeze({\n"
         "      invoke: (name, args) => post(\"invoke\", name, args),\n"
         "      op: (name, args) => post(\"op\", name, args),\n"
         "      mediaBase: " +
         js(media_base) +
         ",\n"
         "      onEvents: (fn) => { sinks.add(fn); return () => sinks.delete(fn); },\n"
         "    }),\n"
         "  });\n"
         "})();\n";
}

}  // namespace zorv::webshell
