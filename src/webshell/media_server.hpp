#pragma once
// Local media for the page over loopback HTTP: the web view's media backend plays only its own
// protocols, not the app scheme. Every path carries this run's token; only files inside the asset
// scope are answered, GET and HEAD only, with byte ranges so video can seek.
#include <memory>
#include <string>

#include "core/result.hpp"
#include "webshell/asset_scope.hpp"

typedef struct _SoupServer SoupServer;

namespace zorv::webshell {

class LoopbackListener;

class MediaServer {
 public:
  /** `app_origin` is the only origin allowed to read responses from script (canvas, fetch). */
  MediaServer(const AssetScope& scope, std::string app_origin);
  ~MediaServer();

  /** Main thread: binds 127.0.0.1 on a free port; served from the main loop. */
  Result<void> start();

  /** "http://127.0.0.1:<port>" */
  const std::string& origin() const { return origin_; }
  /** origin + "/" + token: the page appends the percent-encoded absolute path. */
  std::string base_url() const { return origin_ + "/" + token_; }

  struct Request;  // what one handler call needs, for the implementation

 private:
  const AssetScope& scope_;
  std::string app_origin_;
  std::string token_;
  std::string origin_;
  SoupServer* server_ = nullptr;
  std::unique_ptr<LoopbackListener> listener_;
};

}  // namespace zorv::webshell
