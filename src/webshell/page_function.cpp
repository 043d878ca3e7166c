/*
 * Packs the named texts into a variant dictionary and starts the script without waiting for its
 * result or any error.
 */
#include "webshell/page_function.hpp"

#include <webkit2/webkit2.h>

namespace zorv::webshell {

void call_page_function(WebKitWebView* view, const char* body,
                        std::initializer_list<std::pair<const char*, const std::string&>> args) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  // Each text is copied up to its first NUL and must be valid UTF-8.
  for (const auto& [name, text] : args) g_variant_dict_insert_value(&dict, name, g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&dict), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace zorv::webshell
