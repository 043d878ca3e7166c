/*
 * Answers the web view's requests for the app origin out of the embedded assets. attach()
 * registers on_request with WebKit; it checks the origin, offers the path to the routed handler,
 * and otherwise looks up and unpacks an asset, ending in a 200 or a 404. WebKit keeps a bare
 * pointer to the AppScheme, so the object must neither move nor die while requests can arrive.
 */
#include "webshell/app_scheme.hpp"

#include <webkit2/webkit2.h>

#include "webshell/mime_type.hpp"

namespace zorv::webshell {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<const AppScheme*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // WebKit calls in for the whole scheme, whatever the host. The closing slash keeps a host such
  // as "localhostx" from passing as a prefix match.
  const std::string prefix = std::string(kAppOrigin) + "/";
  if (uri.compare(0, prefix.size(), prefix) != 0) {
    finish_not_found(request);
    return;
  }
  std::string key = webkit_uri_scheme_request_get_path(request);
  // Once handed on, the request is the handler's to finish. The handler sees the path before "/"
  // is turned into the index page.
  if (scheme.hand_routed(request, key)) return;
  if (key.empty() || key == "/") key = "/index.html";
  const EmbeddedAsset* asset = find_embedded_asset(scheme.assets(), key);
  // An unknown asset and one that fails to unpack both end as an empty optional, hence as a 404.
  auto bytes = asset ? decompress_asset(*asset) : std::nullopt;
  if (!bytes) {
    finish_not_found(request);
    return;
  }
  const std::string type(mime_type_for(key));
  const gsize length = bytes->size();
  // The string moves to the heap so that GBytes can use its buffer without a copy; the free
  // function deletes it with the last reference. The length was taken before the move.
  auto* owned = new std::string(std::move(*bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  g_bytes_unref(gbytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  // With custom headers WebKit keeps only the content type given among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  // A prefix test, so a type with a charset after it still counts as a page. An empty policy sends
  // no header.
  if (type.rfind("text/html", 0) == 0 && !scheme.csp().empty())
    soup_message_headers_replace(headers, "Content-Security-Policy", scheme.csp().c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

AppScheme::AppScheme(std::span<const EmbeddedAsset> assets, std::string csp) : assets_(assets), csp_(std::move(csp)) {}

// There is one route at a time: a second call replaces the first.
void AppScheme::route(std::string prefix, std::function<void(WebKitURISchemeRequest*)> handler) {
  routed_prefix_ = std::move(prefix);
  routed_ = std::move(handler);
}

bool AppScheme::hand_routed(WebKitURISchemeRequest* request, std::string_view path) const {
  if (!routed_ || !path.starts_with(routed_prefix_)) return false;
  routed_(request);
  return true;
}

void AppScheme::attach(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace zorv::webshell
