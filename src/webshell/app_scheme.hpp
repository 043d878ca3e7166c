#pragma once
// The app origin "zorv://localhost": the page and its files, answered from the embedded assets.
#include <span>
#include <string>

#include "webshell/embedded_asset.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace zorv::webshell {

inline constexpr const char* kAppScheme = "zorv";
inline constexpr const char* kAppOrigin = "zorv://localhost";

class AppScheme {
 public:
  /** `csp` is sent with every page document. */
  AppScheme(std::span<const EmbeddedAsset> assets, std::string csp);
  void attach(WebKitWebContext* context);

  std::span<const EmbeddedAsset> assets() const { return assets_; }
  const std::string& csp() const { return csp_; }

 private:
  std::span<const EmbeddedAsset> assets_;
  std::string csp_;
};

}  // namespace zorv::webshell
