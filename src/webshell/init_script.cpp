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
         // Each call waits under an id of its own until the program settles it by that id; the id starts
         // with this document's own random part, so an answer meant for a page since reloaded finds nothing.
         "  const session = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join(\"\");\n"
         "  const waiting = new Map();\n"
         "  let last = 0;\n"
         "  const settle = (id, outcome) => {\n"
         "    const call = waiting.get(id);\n"
         "    if (!call) return;\n"
         "    waiting.delete(id);\n"
         "    if (\"error\" in outcome) call.reject(new Error(outcome.error)); else call.resolve(outcome.value);\n"
         "  };\n"
         "  Object.defineProperty(window, \"__zorvShellSettle\", { value: settle });\n"
         // The arguments go as JSON text with its length: the program reads the small parts of a call
         // first, refuses one too large before converting its text, and reads the text off the window's loop.
         "  const post = (kind, name, args) => new Promise((resolve, reject) => {\n"
         "    const text = JSON.stringify(args ?? {});\n"
         "    const id = session + \".\" + ++last;\n"
         "    waiting.set(id, { resolve, reject });\n"
         "    channel.postMessage({ key, id, kind, name, size: text.length, args: text })\n"
         "      .catch((e) => settle(id, { error: e instanceof Error ? e.message : String(e) }));\n"
         "  });\n"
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
