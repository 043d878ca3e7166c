#pragma once
// A loopback HTTPS stand-in (tests/standin_tls/server.py) with a CA made for this run. While it
// lives, the HTTP client trusts that CA and reaches the given host names on the stand-in.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace zorv::test {

class TlsStandin {
 public:
  /** Starts the server for these host names (each reached as "<name>:443"). */
  explicit TlsStandin(std::vector<std::string> names);
  ~TlsStandin();
  TlsStandin(const TlsStandin&) = delete;
  TlsStandin& operator=(const TlsStandin&) = delete;

  /** Replaces the answer list of a key ("<host><path>" or "<path>"); see server.py for the fields. */
  void route(const std::string& key, const nlohmann::json& answers);
  /** Writes a file the stand-in can serve as a body; answers its path. */
  std::filesystem::path body_file(const std::string& name, const std::string& content);
  int port() const { return port_; }
  /** Every request seen so far, in order: {"host", "path", "headers"}. */
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_;
  nlohmann::json routes_ = nlohmann::json::object();
  std::optional<platform::Child> child_;
  int stdin_fd_ = -1;
  int port_ = 0;
};

}  // namespace zorv::test
