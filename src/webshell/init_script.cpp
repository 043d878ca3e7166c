#include "webshell/init_script.hpp"

#include <nlohmann/json.hpp>

namespace zorv::webshell {

std::string shell_init_script(const ShellScriptValues& v) {
  const auto js = [](std::string_view s) { return nlohmann::json(std::string(s)).dump(); };
  return "(() => {\n"
         "  if (window !== window.top || location.origin !== " +
         js(v.app_origin) +
         ") return;\n"
         "  const key = " +
         js(v.key) +
         ";\n"
         "  const bodyUrl = " +
         js(std::string(v.app_origin) + std::string(v.body_path)) +
         ";\n"
         "  const messageLimit = " +
         std::to_string(v.message_limit) + ", bodyLimit = " + std::to_string(v.body_limit) +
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
         // A failure rejects with an Error that also carries its kind and item.
         "    if (\"error\" in outcome) call.reject(Object.assign(new Error(outcome.error), { kind: outcome.kind ?? "
         "\"other\", item: outcome.item ?? \"\" }));\n"
         "    else call.resolve(outcome.value);\n"
         "  };\n"
         "  const failure = (e) => ({ error: e instanceof Error ? e.message : String(e) });\n"
         // An answer given at once is its JSON text in the reply's error text; any other error is WebKit's.
         "  const answeredNow = (e) => {\n"
         "    if (e instanceof Error && e.message.startsWith(\"{\")) try { return JSON.parse(e.message); } catch {}\n"
         "    return failure(e);\n"
         "  };\n"
         "  const sizeText = (n) => {\n"
         "    const units = [\"KiB\", \"MiB\", \"GiB\", \"TiB\"];\n"
         "    if (n < 1024) return n + \" bytes\";\n"
         "    let unit = 0, value = n / 1024;\n"
         "    while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }\n"
         "    return (Number.isInteger(value) ? value : value.toFixed(1)) + \" \" + units[unit];\n"
         "  };\n"
         "  const tooLarge = (size, limit) => ({ error: \"The data sent (\" + sizeText(size) + \") is larger than the "
         "\" +\n"
         "    sizeText(limit) + \" the studio accepts.\" });\n"
         // A name that is no command is answered here, before its arguments are made into anything.
         "  const commands = new Set(" +
         std::string(v.commands_json) +
         ");\n"
         "  const call = (kind, name, send) => new Promise((resolve, reject) => {\n"
         "    const id = session + \".\" + ++last;\n"
         "    waiting.set(id, { resolve, reject });\n"
         "    if (kind === \"invoke\" && commands.size > 0 && !commands.has(name))\n"
         "      settle(id, { error: \"Command \" + name + \" not found\", kind: \"not_found\", item: name });\n"
         "    else send(id);\n"
         "  });\n"
         // Small arguments travel in the message itself, one text with the call's parts on lines of their
         // own (the arguments' JSON text has no line break; the name, last, may); larger ones are the body
         // of a request, which the program reads off the window's loop.
         "  const post = (kind, name, args) => call(kind, name, (id) => {\n"
         "    const text = JSON.stringify(args ?? {});\n"
         "    if (text.length > bodyLimit || (kind !== \"invoke\" && text.length > messageLimit)) {\n"
         "      settle(id, tooLarge(text.length, kind === \"invoke\" ? bodyLimit : messageLimit));\n"
         // The program counts a message's UTF-8 bytes, up to three for each unit of the page's text.
         "    } else if (text.length * 3 > messageLimit) {\n"
         "      fetch(bodyUrl + encodeURIComponent(name), { method: \"POST\", body: text,\n"
         "                                                 headers: { \"X-Zorv-Key\": key, \"X-Zorv-Size\": "
         "String(text.length) } })\n"
         "        .then((r) => r.json()).then((outcome) => settle(id, outcome), (e) => settle(id, failure(e)));\n"
         "    } else {\n"
         "      channel.postMessage(key + \"\\n\" + id + \"\\n\" + kind + \"\\n\" + text + \"\\n\" + name)\n"
         "        .catch((e) => settle(id, answeredNow(e)));\n"
         "    }\n"
         "  });\n"
         // A file, blob or buffer goes as the bodies of requests, its bytes as they are, never as text,
         // in parts of a few MiB: WebKit copies a body whole on the page's thread and the window's loop,
         // and cannot hand a blob body to the program at all, so each part is read into a buffer first,
         // which the page does off its thread. Its small arguments go in a header, percent-encoded, a
         // lone surrogate (which no UTF-8 holds) replaced.
         "  const partSize = 4 * 1024 * 1024;\n"
         "  const wellFormed = (t) => t.replace(/[\\uD800-\\uDBFF][\\uDC00-\\uDFFF]|[\\uD800-\\uDFFF]/g,\n"
         "    (m) => (m.length === 2 ? m : \"\\uFFFD\"));\n"
         "  const upload = (name, args, body) => call(\"invoke\", name, async (id) => {\n"
         "    const text = JSON.stringify(args ?? {});\n"
         "    const size = body.size ?? body.byteLength;\n"
         "    if (size > bodyLimit) return settle(id, tooLarge(size, bodyLimit));\n"
         "    if (text.length * 3 > messageLimit) return settle(id, tooLarge(text.length, messageLimit));\n"
         "    const bytes = body instanceof Blob ? null : new Uint8Array(body.buffer ?? body, body.byteOffset ?? 0, "
         "size);\n"
         "    const headers = { \"X-Zorv-Key\": key, \"X-Zorv-Size\": String(size),\n"
         "      \"X-Zorv-Args\": encodeURIComponent(wellFormed(text)), \"Content-Type\": \"application/octet-stream\" "
         "};\n"
         "    try {\n"
         "      for (let at = 0; ; at += partSize) {\n"
         "        const end = Math.min(size, at + partSize);\n"
         "        const part = bytes ? bytes.slice(at, end) : await body.slice(at, end).arrayBuffer();\n"
         "        const answer = await fetch(bodyUrl + encodeURIComponent(name), { method: \"POST\", body: part,\n"
         "          headers: { ...headers, \"X-Zorv-Part\": id + \" \" + at } });\n"
         "        const outcome = await answer.json();\n"
         "        if (end === size || \"error\" in outcome) return settle(id, outcome);\n"
         "      }\n"
         "    } catch (e) {\n"
         "      settle(id, failure(e));\n"
         "    }\n"
         "  });\n"
         "  const sinks = new Set();\n"
         // One batch per turn of the program's loop: answers ([0, id, outcome]) and events ([1, name,
         // payload]) in the order they were sent.
         "  Object.defineProperty(window, \"__zorvShellDeliver\", {\n"
         "    value: (batch) => {\n"
         "      for (const [kind, name, value] of batch) {\n"
         "        if (kind === 0) { settle(name, value); continue; }\n"
         "        for (const s of sinks) try { s(name, value); } catch (e) { console.error(e); }\n"
         "      }\n"
         "    },\n"
         "  });\n"
         "  Object.defineProperty(window, \"__zorvShell\", {\n"
         "    value: Object.freeze({\n"
         "      invoke: (name, args) => post(\"invoke\", name, args),\n"
         "      upload,\n"
         "      op: (name, args) => post(\"op\", name, args),\n"
         "      mediaBase: " +
         js(v.media_base) +
         ",\n"
         "      onEvents: (fn) => { sinks.add(fn); return () => sinks.delete(fn); },\n"
         "    }),\n"
         "  });\n"
         "})();\n";
}

}  // namespace zorv::webshell
