#include "webshell/media_server.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>

#include "platform/opened_file.hpp"
#include "platform/retrying_io.hpp"
#include "webshell/byte_range.hpp"
#include "webshell/loopback_listener.hpp"
#include "webshell/media_url.hpp"
#include "webshell/mime_type.hpp"
#include "core/random_token.hpp"

namespace zorv::webshell {
namespace {

constexpr uint64_t kChunkBytes = 256 * 1024;
// A media file opened on its own (an image or a video document) may still show itself.
constexpr const char* kContentSecurityPolicy = "default-src 'none'; img-src 'self'; media-src 'self'";

struct ServerContext {
  const AssetScope* scope;
  std::string app_origin;
  std::string token;
};

// The rest of one response body, read chunk by chunk as the client takes it, so a large video
// costs no more memory than a chunk and a file cut short while it is served ends the response.
struct BodyStream {
  platform::OpenedFile file;
  uint64_t next;
  uint64_t end;  // exclusive
};

void append_next_chunk(SoupServerMessage* msg, BodyStream* stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  if (stream->next >= stream->end) {
    soup_message_body_complete(body);
    return;
  }
  const uint64_t want = std::min(kChunkBytes, stream->end - stream->next);
  auto* buffer = static_cast<char*>(g_malloc(want));
  const ssize_t got = platform::read_some_at(stream->file.fd(), buffer, want, stream->next);
  if (got <= 0) {
    g_free(buffer);
    soup_message_body_complete(body);
    return;
  }
  stream->next += static_cast<uint64_t>(got);
  soup_message_body_append_take(body, reinterpret_cast<guchar*>(buffer), static_cast<gsize>(got));
}

void on_wrote_chunk(SoupServerMessage* msg, gpointer data) { append_next_chunk(msg, static_cast<BodyStream*>(data)); }

void finish_status(SoupServerMessage* msg, guint status) { soup_server_message_set_status(msg, status, nullptr); }

// Answers are files for <img> and <video>, never documents: whatever a file holds, nothing in it
// runs, loads or is taken for another type.
void set_safety_headers(SoupServerMessage* msg) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
}

void serve_file(SoupServerMessage* msg, const ServerContext& ctx, const std::filesystem::path& real, bool head) {
  // Opened once, and what was opened is checked: a link swapped in for the checked name since then
  // leads nowhere. Folders, FIFOs and devices are not served (and are opened without a wait).
  auto opened = platform::open_regular_file(real);
  if (!opened || !ctx.scope->covers(opened->real_path())) {
    finish_status(msg, SOUP_STATUS_NOT_FOUND);
    return;
  }
  const auto size_on_disk = static_cast<uint64_t>(opened->status().st_size);
  std::unique_ptr<BodyStream> stream(new BodyStream{std::move(*opened), 0, size_on_disk});
  const uint64_t size = stream->end;
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", ctx.app_origin.c_str());
  soup_message_headers_replace(headers, "Access-Control-Expose-Headers",
                               "Content-Range, Content-Length, Accept-Ranges");
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_message_headers_set_content_type(headers, std::string(mime_type_for(real)).c_str(), nullptr);

  const char* range_header = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Range");
  const ByteRange range = parse_byte_range(range_header ? range_header : "", size);
  if (range.kind == ByteRange::Unsatisfiable) {
    const std::string all = "bytes */" + std::to_string(size);
    soup_message_headers_replace(headers, "Content-Range", all.c_str());
    finish_status(msg, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE);
    return;
  }
  if (range.kind == ByteRange::Partial) {
    stream->next = range.first;
    stream->end = range.last + 1;
    soup_message_headers_set_content_range(headers, static_cast<goffset>(range.first), static_cast<goffset>(range.last),
                                           static_cast<goffset>(size));
    finish_status(msg, SOUP_STATUS_PARTIAL_CONTENT);
  } else {
    finish_status(msg, SOUP_STATUS_OK);
  }
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CONTENT_LENGTH);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(stream->end - stream->next));
  if (head) {
    soup_message_body_complete(soup_server_message_get_response_body(msg));
    return;
  }
  soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
  BodyStream* raw = stream.release();
  g_object_set_data_full(G_OBJECT(msg), "zorv-body-stream", raw,
                         [](gpointer p) { delete static_cast<BodyStream*>(p); });
  g_signal_connect(msg, "wrote-chunk", G_CALLBACK(on_wrote_chunk), raw);
  append_next_chunk(msg, raw);
}

void handle_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  const auto& ctx = *static_cast<const ServerContext*>(data);
  // libsoup never notices a kept-alive connection that the client closes, and keeps its descriptor
  // for good; each media request is one range of one file, so the connection ends with the answer.
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection", "close");
  set_safety_headers(msg);
  const std::string method = soup_server_message_get_method(msg);
  if (method != "GET" && method != "HEAD") {
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", "GET, HEAD");
    finish_status(msg, SOUP_STATUS_METHOD_NOT_ALLOWED);
    return;
  }
  // libsoup hands over the path already percent-decoded; it is not decoded again.
  const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
  const auto file = media_request_file(path ? path : "", ctx.token);
  if (!file) {
    finish_status(msg, SOUP_STATUS_NOT_FOUND);
    return;
  }
  std::filesystem::path real;
  switch (ctx.scope->check(*file, &real)) {
    case ScopeCheck::Allowed:
      serve_file(msg, ctx, real, method == "HEAD");
      return;
    case ScopeCheck::Missing:
      finish_status(msg, SOUP_STATUS_NOT_FOUND);
      return;
    case ScopeCheck::Outside:
      finish_status(msg, SOUP_STATUS_FORBIDDEN);
      return;
  }
}

}  // namespace

MediaServer::MediaServer(const AssetScope& scope, std::string app_origin)
    : scope_(scope), app_origin_(std::move(app_origin)), token_(random_token()) {}

MediaServer::~MediaServer() {
  listener_.reset();
  if (server_) g_object_unref(server_);
}

Result<void> MediaServer::start() {
  server_ = soup_server_new("server-header", nullptr, nullptr);
  auto* ctx = new ServerContext{&scope_, app_origin_, token_};
  soup_server_add_handler(server_, nullptr, handle_request, ctx,
                          [](gpointer p) { delete static_cast<ServerContext*>(p); });
  listener_ = std::make_unique<LoopbackListener>(server_);
  const auto port = listener_->start();
  if (!port) return fail(port.kind(), port.failure().item, "the media server could not listen: " + port.error());
  origin_ = "http://127.0.0.1:" + std::to_string(*port);
  return {};
}

}  // namespace zorv::webshell
