#pragma once
// The app origin "zorv://localhost": the page and its files, answered from the embedded assets.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "webshell/embedded_asset.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace zorv::webshell {

inline constexpr const char* kAppScheme = "zorv";
inline constexpr const char* kAppOrigin = "zorv://localhost";

class AppScheme {
 public:
  /** `csp` is sent with every page document. */
  AppScheme(std::span<const EmbeddedAsset> assets, std::string csp);
  void attach(WebKitWebContext* context);
  /** Requests to paths under `prefix` go to `handler` (main thread), not to the assets. */
  void route(std::string prefix, std::function<void(WebKitURISchemeRequest*)> handler);

  /** True when the request's path is routed, and it was handed on. */
  bool hand_routed(WebKitURISchemeRequest* request, std::string_view path) const;

  std::span<const EmbeddedAsset> assets() const { return assets_; }
  const std::string& csp() const { return csp_; }

 private:
  std::span<const EmbeddedAsset> assets_;
  std::string csp_;
  std::string routed_prefix_;
  std::function<void(WebKitURISchemeRequest*)> routed_;
};

}  // namespace zorv::webshell
