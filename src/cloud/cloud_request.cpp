#include "cloud/cloud_request.hpp"

namespace zorv::cloud {

CloudReply send_once(net::HttpRequest request) {
  request.https_only = true;
  request.fresh_connection = true;
  request.follow_redirects = false;
  long head_status = 0;
  request.on_head = [&](long status) { head_status = status; };
  auto response = net::perform(request);
  CloudReply reply;
  reply.status = head_status;
  if (response.ok()) {
    reply.reply = Reply::Complete;
    reply.status = response->status;
    reply.body = std::move(response->body);
  } else {
    reply.reply = head_status == 0 ? Reply::NoHead : Reply::CutShort;
  }
  return reply;
}

std::string authorization_header(const std::string& key) { return "authorization: Bearer " + key; }

}  // namespace zorv::cloud
