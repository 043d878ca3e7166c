#pragma once
// The world a cloud command runs in for a test: product, backend and data folders, the TLS stand-in
// for the cloud hosts (routed by test code only), and a sweep for the key on disk afterwards.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "support/invoke.hpp"
#include "support/temp_dir.hpp"

namespace zorv::test {

/** The loopback stand-in, started with one scenario and stopped (routing cleared) at scope end. */
class CloudStandin {
 public:
  CloudStandin(const nlohmann::json& scenario, const std::string& expected_authorization);
  ~CloudStandin();
  CloudStandin(const CloudStandin&) = delete;
  CloudStandin& operator=(const CloudStandin&) = delete;

  /** Every request received so far, in order, as the stand-in logged it. */
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_;
  std::optional<platform::Child> child_;
};

/** Routes the cloud services to a loopback port nothing listens on while it lives: no request leaves. */
class UnreachableService {
 public:
  UnreachableService();
  ~UnreachableService();
  UnreachableService(const UnreachableService&) = delete;
  UnreachableService& operator=(const UnreachableService&) = delete;
};

/** A reply of the stand-in's scenario. */
nlohmann::json reply(int status, const std::string& body);

/** Files below `root` whose bytes contain `needle`. */
std::vector<std::filesystem::path> files_containing(const std::filesystem::path& root, const std::string& needle,
                                                    std::filesystem::file_time_type modified_since = {});

/** A bare header value of a logged request, none when absent. Names are compared exactly. */
std::optional<std::string> logged_header(const nlohmann::json& request, const std::string& name);

struct CloudWorld {
  TempDir dir;
  ScopedEnv env;
  Harness h;
  std::string key;  // unique per test, so a sweep can look for it
  std::filesystem::path product, backend, data;

  /** With `comfy_backend`, a product backend holding "ComfyUI"; else the data folder serves as backend. */
  explicit CloudWorld(bool comfy_backend = true);
  /** The engine output folder the Library lists. */
  std::filesystem::path output() const;
  /** Files below the test's folders (product, backend, data) that hold the key. */
  std::vector<std::filesystem::path> key_on_disk() const;
};

}  // namespace zorv::test
