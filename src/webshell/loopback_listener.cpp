#include "webshell/loopback_listener.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "core/text.hpp"
#include "platform/loopback_socket.hpp"
#include "platform/os_failure.hpp"

namespace zorv::webshell {
namespace {

// Taken per wake of the main loop, so connections closed to make room are let go in between.
constexpr int kAcceptsPerWake = 16;

platform::UniqueFd open_spare() { return platform::open_file("/dev/null", platform::OpenFor::Reading); }

}  // namespace

LoopbackListener::LoopbackListener(SoupServer* server) : server_(server) {}

LoopbackListener::~LoopbackListener() {
  if (source_) g_source_remove(source_);
  for (const Held& held : held_) g_object_weak_unref(G_OBJECT(held.connection), on_connection_gone, this);
}

Result<int> LoopbackListener::start() {
  int port = 0;
  listen_fd_ = platform::listen_on_loopback(port);
  if (!listen_fd_) return platform::os_failure(errno);
  spare_fd_ = open_spare();
  g_signal_connect(server_, "request-read", G_CALLBACK(on_request_read), this);
  source_ = g_unix_fd_add(listen_fd_.get(), G_IO_IN, on_readable, this);
  return port;
}

gboolean LoopbackListener::on_readable(int, GIOCondition, gpointer self) {
  static_cast<LoopbackListener*>(self)->accept_waiting();
  return G_SOURCE_CONTINUE;
}

void LoopbackListener::accept_waiting() {
  for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
    platform::UniqueFd fd = platform::accept_connection(listen_fd_.get());
    if (fd) {
      hand_over(std::move(fd));
      continue;
    }
    if (errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE) {
      refuse_one_while_out_of_descriptors();
      continue;
    }
    return;  // nothing waiting (EAGAIN), or an error the next wake meets again
  }
}

// Left waiting, the connection would wake the loop again at once, for as long as descriptors lack.
void LoopbackListener::refuse_one_while_out_of_descriptors() {
  spare_fd_.close();
  platform::accept_connection(listen_fd_.get()).close();
  spare_fd_ = open_spare();
}

void LoopbackListener::hand_over(platform::UniqueFd fd) {
  GError* error = nullptr;
  GSocket* socket = g_socket_new_from_fd(fd.get(), &error);
  if (!socket) {
    g_clear_error(&error);
    return;
  }
  fd.release();  // the socket owns it now
  make_room();
  // Until its request has been read; reading and writing the answer then take as long as they take.
  g_socket_set_timeout(socket, kRequestSeconds);
  GSocketConnection* connection = g_socket_connection_factory_create_connection(socket);
  GSocketAddress* local = g_socket_get_local_address(socket, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr);
  g_object_unref(socket);
  if (soup_server_accept_iostream(server_, G_IO_STREAM(connection), local, remote, &error)) {
    g_object_weak_ref(G_OBJECT(connection), on_connection_gone, this);
    held_.push_back({connection, false});
  }
  g_clear_error(&error);
  if (local) g_object_unref(local);
  if (remote) g_object_unref(remote);
  g_object_unref(connection);
}

void LoopbackListener::make_room() {
  if (held_.size() < kMaxConnections) return;
  auto oldest = std::find_if(held_.begin(), held_.end(), [](const Held& h) { return !h.requested; });
  if (oldest == held_.end()) oldest = held_.begin();
  // libsoup closes it when its next read or write fails; it is no longer counted from now.
  g_socket_shutdown(g_socket_connection_get_socket(oldest->connection), TRUE, TRUE, nullptr);
  g_object_weak_unref(G_OBJECT(oldest->connection), on_connection_gone, this);
  held_.erase(oldest);
}

void LoopbackListener::on_request_read(SoupServer*, SoupServerMessage* msg, gpointer self) {
  auto& listener = *static_cast<LoopbackListener*>(self);
  GSocket* socket = soup_server_message_get_socket(msg);
  for (Held& held : listener.held_) {
    if (g_socket_connection_get_socket(held.connection) != socket) continue;
    held.requested = true;
    g_socket_set_timeout(socket, 0);
    return;
  }
}

void LoopbackListener::on_connection_gone(gpointer self, GObject* connection) {
  auto& held = static_cast<LoopbackListener*>(self)->held_;
  held.remove_if([&](const Held& h) { return G_OBJECT(h.connection) == connection; });
}

}  // namespace zorv::webshell
