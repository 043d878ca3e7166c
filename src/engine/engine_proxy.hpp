#pragma once
// One HTTP exchange with a local engine on behalf of the page: status and body as text, for any
// status. Each call has its own client and connection.
#include <chrono>
#include <string>
#include <vector>

#include "commands/call.hpp"

namespace zorv {

struct EngineRequest {
  int port;
  std::string method;  // "GET" or "POST"
  std::string path;
  std::vector<std::string> headers;
  std::string body;
  std::chrono::seconds timeout;
};

/** HttpReply {status, body}; or, about the URL, a `timed_out` failure ("<url> did not answer in
 *  time.") when the limit ran out, an `engine_lost` one ("The engine stopped while it worked.") when
 *  the engine could not be reached or broke its answer off; or the refused-path failure. */
Answer engine_exchange(const EngineRequest& request);

/** The JSON post both engines take: the text unchanged, with the JSON content type. */
EngineRequest json_post(int port, std::string path, std::string json, std::chrono::seconds timeout);

/** The upload of one image to the ComfyUI engine; bad Base64 answers the decoder's text. */
Answer engine_upload_image(const std::string& name, const std::string& bytes);

}  // namespace zorv
