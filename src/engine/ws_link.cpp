#include "engine/ws_link.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <thread>

#include "commands/call.hpp"
#include "core/text.hpp"
#include "net/http_client.hpp"
#include "shell/app_state.hpp"

namespace zorv {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kReconnectPause = std::chrono::seconds(2);

void emit_quietly(AppHandle& app, std::string_view event, const Json& payload) {
  try {
    app.emit(event, payload);
  } catch (...) {
    // a lost event; the link goes on
  }
}

// One connection: false when it could not be opened (nothing is emitted then).
bool run_one_connection(const std::string& target, AppHandle& app) {
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  beast::error_code ec;
  ws.next_layer().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), ENGINE_PORT), ec);
  if (ec) return false;
  ws.handshake("127.0.0.1:" + std::to_string(ENGINE_PORT), target, ec);
  if (ec) return false;
  emit_quietly(app, "comfy-ws-open", nullptr);
  beast::flat_buffer buffer;
  for (;;) {
    ws.read(buffer, ec);
    if (ec) break;  // a close from the engine or any read failure
    if (ws.got_text()) {
      const std::string text = beast::buffers_to_string(buffer.data());
      emit_quietly(app, "comfy-ws", Json(is_valid_utf8(text) ? text : utf8_lossy(text)));
    }  // binary messages are dropped
    buffer.consume(buffer.size());
  }
  emit_quietly(app, "comfy-ws-closed", nullptr);
  ws.next_layer().close(ec);  // at once, without waiting for anything more from the engine
  return true;
}

[[noreturn]] void run_comfy_ws_link(const std::string& client_id, AppHandle& app) {
  // Encoded so that no id can change the request line or the handshake.
  const std::string target = "/ws?clientId=" + net::url_encode(client_id);
  for (;;) {
    try {
      run_one_connection(target, app);
    } catch (...) {
      // a failed attempt, like a refused connection
    }
    std::this_thread::sleep_for(kReconnectPause);
  }
}

}  // namespace

void start_comfy_ws_link(const std::string& client_id, AppHandle& app) {
  if (WS_STARTED.exchange(true)) return;
  try {
    std::thread([client_id, &app] { run_comfy_ws_link(client_id, app); }).detach();
  } catch (...) {
    WS_STARTED.store(false);  // no thread: a later call may try again
    throw;
  }
}

}  // namespace zorv
