#pragma once
// Routing that only test code sets: loopback stand-in servers with a test CA. Release code never
// calls these and no environment variable reaches them; TLS verification stays on either way.
#include <string>
#include <vector>

namespace zorv::net::testing {

struct Routing {
  std::string ca_file;                  // a CA bundle to trust instead of the system's
  std::vector<std::string> connect_to;  // curl CONNECT_TO entries, "HOST:PORT:CONNECT-HOST:CONNECT-PORT"
};

void set_routing(Routing routing);
void clear_routing();

}  // namespace zorv::net::testing
