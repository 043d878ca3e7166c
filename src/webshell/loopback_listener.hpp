#pragma once
// The media server's connections, accepted here rather than by libsoup's own listener, which holds
// every connection for as long as its client keeps it and stops accepting for good once the process
// has run out of descriptors. Any local process may connect without the token, so what one holds
// is bounded: a request must arrive within a few seconds, and past a cap the oldest connection that
// has not sent one goes.
#include <glib.h>

#include <cstddef>
#include <list>

#include "core/result.hpp"
#include "platform/file_system.hpp"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GObject GObject;

namespace zorv::webshell {

class LoopbackListener {
 public:
  static constexpr size_t kMaxConnections = 64;
  static constexpr unsigned kRequestSeconds = 5;

  explicit LoopbackListener(SoupServer* server);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  /** Main thread: binds 127.0.0.1 on a free port and accepts from the main loop; answers the port. */
  Result<int> start();

 private:
  struct Held {
    GSocketConnection* connection;  // libsoup's reference keeps it; a weak reference tells when it goes
    bool requested;
  };

  static gboolean on_readable(int fd, GIOCondition condition, gpointer self);
  static void on_request_read(SoupServer* server, SoupServerMessage* msg, gpointer self);
  static void on_connection_gone(gpointer self, GObject* connection);

  void accept_waiting();
  void refuse_one_while_out_of_descriptors();
  void hand_over(platform::UniqueFd fd);
  void make_room();

  SoupServer* server_;
  platform::UniqueFd listen_fd_;
  platform::UniqueFd spare_fd_;  // given up when descriptors run out, so a waiting connection can be taken and closed
  guint source_ = 0;
  std::list<Held> held_;
};

}  // namespace zorv::webshell
