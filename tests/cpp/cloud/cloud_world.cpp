/*
 * Builds the surroundings of a cloud command under test. CloudWorld lays out the folders, points
 * the environment at them and takes the waiting out of polling; CloudStandin runs a Python server
 * and routes the cloud hosts to it; UnreachableService routes them to a port that refuses.
 * Routing, poll interval and pause are settings of the whole process, so only one of the two
 * routes can be in force at a time, and a test that wants other pauses must set them after making
 * its CloudWorld.
 */
#include "cloud/cloud_world.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/ltx_video.hpp"
#include "core/files.hpp"
#include "core/timestamp.hpp"
#include "media/output_folder.hpp"
#include "net/test_routing.hpp"

extern char** environ;

namespace zorv::test {
namespace fs = std::filesystem;
namespace {

const fs::path kStandin = fs::path(ZORV_SOURCE_DIR) / "tests/standin_cloud/standin.py";

// The test CA and server certificate, made once per test program with the openssl CLI.
const fs::path& certs() {
  // Both statics are set up on the first call. A failed attempt is remembered too, so each later
  // call throws without trying again.
  static TempDir folder;
  static const bool made = [] {
    auto child = platform::Child::spawn({.program = "python3",
                                         .args = {kStandin.string(), "certs", folder.path().string()},
                                         .stdout_mode = platform::Stdio::Null,
                                         .stderr_mode = platform::Stdio::Inherit});
    return child.ok() && child->wait().shell_code() == 0;
  }();
  if (!made) throw std::runtime_error("could not make the stand-in certificates");
  return folder.path();
}

std::vector<std::string> environment_with(const std::string& entry) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(entry);
  return env;
}

}  // namespace

// The server tells it is ready by writing a file that holds its port, so the constructor returns
// only once requests can be routed. The expected authorization travels in the environment, apart
// from the scenario file and the command line.
CloudStandin::CloudStandin(const nlohmann::json& scenario, const std::string& expected_authorization) {
  const auto scenario_file = dir_.write("scenario.json", scenario.dump());
  const auto ready = dir_ / "ready.json";
  auto child = platform::Child::spawn(
      {.program = "python3",
       .args = {kStandin.string(), "serve", "--certs", certs().string(), "--scenario", scenario_file.string(), "--log",
                (dir_ / "log.jsonl").string(), "--ready", ready.string()},
       .env = environment_with("ZORV_STANDIN_AUTH=" + expected_authorization),
       .stdout_mode = platform::Stdio::Null,
       .stderr_mode = platform::Stdio::Inherit,
       .die_with_parent = true});
  if (!child) throw std::runtime_error(child.error());
  child_.emplace(std::move(*child));
  // A second or so when idle; python and aiohttp took over 20 s with the machine's cores all busy.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Also gives up at once when the server has ended, rather than waiting out the 90 seconds.
  while (!fs::exists(ready)) {
    if (std::chrono::steady_clock::now() > deadline || child_->try_wait())
      throw std::runtime_error("the cloud stand-in did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int port = nlohmann::json::parse(*read_file_bytes(ready))["port"];
  // The entry names no host or port before the loopback address, so it takes in every host a
  // command calls: the service and the clip storage both land on this server.
  net::testing::set_routing({(certs() / "ca.pem").string(), {"::127.0.0.1:" + std::to_string(port)}});
}

// The routing goes first, so nothing is sent to a server that is being stopped; the wait after the
// kill collects the ended process.
CloudStandin::~CloudStandin() {
  net::testing::clear_routing();
  if (child_) {
    child_->kill();
    child_->wait();
  }
}

UnreachableService::UnreachableService() {
  // A port just bound and let go is refused until something else takes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port is left at zero, so the system picks a free one and getsockname reads back which. The
  // socket never listens.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no loopback port to refuse connections on");
  ::close(fd);
  net::testing::set_routing(
      {(certs() / "ca.pem").string(), {"::127.0.0.1:" + std::to_string(ntohs(address.sin_port))}});
}

UnreachableService::~UnreachableService() { net::testing::clear_routing(); }

// Reads the log anew on each call, so a later call also sees requests made since; with no log yet
// the list is empty.
std::vector<nlohmann::json> CloudStandin::requests() const {
  std::vector<nlohmann::json> out;
  std::ifstream log(dir_ / "log.jsonl");
  for (std::string line; std::getline(log, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

nlohmann::json reply(int status, const std::string& body) { return {{"status", status}, {"body", body}}; }

// The log keeps headers as name and value pairs, and the first match wins.
std::optional<std::string> logged_header(const nlohmann::json& request, const std::string& name) {
  for (const auto& h : request["headers"])
    if (h[0] == name) return h[1].get<std::string>();
  return std::nullopt;
}

std::vector<fs::path> files_containing(const fs::path& root, const std::string& needle,
                                       fs::file_time_type modified_since) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // A file whose time cannot be read gets the earliest possible time and is passed over here;
    // one whose size cannot be read counts as huge and is passed over by the next check, which
    // leaves out files above 64 MiB.
    if (!it->is_regular_file(entry_ec) || it->last_write_time(entry_ec) < modified_since) continue;
    if (it->file_size(entry_ec) > (64u << 20)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(needle) != std::string::npos) found.push_back(it->path());
  }
  return found;
}

// The key carries the current time in nanoseconds, so a hit in a sweep comes from this test and
// not from an earlier run.
CloudWorld::CloudWorld(bool comfy_backend)
    : key("sk-zorv-test-" + *nanos_since_epoch_text()),
      product(dir / "product"),
      backend(dir / "product/backend"),
      data(dir / "data") {
  dir.write("product/presets/presets.json", "{}");
  dir.mkdir("data");
  if (comfy_backend) {
    dir.write("product/backend/zorv-backend.json", "{}");
    dir.write("product/backend/runtime.ready");
    dir.write("product/backend/ComfyUI/main.py");
  } else {
    // A data folder with its own runtime serves as the backend; its output is "output", not "ComfyUI/output".
    dir.write("data/runtime.ready");
    dir.write("data/runtime/bin/python3");
    backend = data;
  }
  env.set("ZORV_TOL_HOME", product.string()).set("ZORV_DATA", data.string()).set("ZORV_BACKEND", std::nullopt);
  cloud::testing::set_poll_interval(std::chrono::milliseconds(1));
  cloud::testing::set_pause([](std::chrono::milliseconds) {});  // no test waits out a pause
}

fs::path CloudWorld::output() const { return engine_output_dir(backend); }

std::vector<fs::path> CloudWorld::key_on_disk() const { return files_containing(dir.path(), key); }

}  // namespace zorv::test
