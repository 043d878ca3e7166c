/*
 * Makes claims on one path take turns through a process-wide set of held keys; a thread claiming a
 * path it already holds waits for ever.
 */
#include "setup/path_claim.hpp"

#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

namespace zorv {
namespace {

struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::set<std::filesystem::path> held;
};

Claims& claims() {
  static Claims c;
  return c;
}

std::filesystem::path claim_key(const std::filesystem::path& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return (ec ? path : abs).lexically_normal();
}

}  // namespace

PathClaim::PathClaim(const std::filesystem::path& path) : key_(claim_key(path)) {
  auto& c = claims();
  std::unique_lock lock(c.mutex);
  c.released.wait(lock, [&] { return !c.held.contains(key_); });
  c.held.insert(key_);
}

PathClaim::~PathClaim() {
  auto& c = claims();
  {
    std::lock_guard lock(c.mutex);
    c.held.erase(key_);
  }
  // Waiters for different paths share this condition, so waking just one could pick the wrong one.
  c.released.notify_all();
}

}  // namespace zorv
