#include "setup/downloader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/env.hpp"
#include "core/text.hpp"
#include "net/http_client.hpp"
#include "net/transport_failure.hpp"
#include "platform/file_system.hpp"
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"
#include "shell/app_log.hpp"
#include "setup/disk_space.hpp"
#include "setup/path_claim.hpp"
#include "setup/setup_progress.hpp"
#include "setup/sha256.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr long kConnectTimeoutMs = 30000;
constexpr int kMaxRedirects = 10;
constexpr long kTextStallSeconds = 60;
constexpr long kTextFloorBytesPerSecond = 1;  // a document of a few kilobytes: any progress will do
// A multi-gigabyte file at less than this would take days: it counts as stalled.
constexpr long kDownloadFloorBytesPerSecond = 1024;
constexpr long kDownloadStallSeconds = 30;

/** https only, also on every redirect, with a connect time-out and stall detection. */
net::HttpRequest https_get(const std::string& url, long floor_bytes_per_second, long stall_seconds) {
  net::HttpRequest http;
  http.url = url;
  http.connect_timeout_ms = kConnectTimeoutMs;
  http.low_speed_bytes = floor_bytes_per_second;
  http.low_speed_seconds = stall_seconds;
  http.follow_redirects = true;
  http.max_redirects = kMaxRedirects;
  http.https_only = true;
  return http;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// An answer that is not a success: the server has no such file, or will not give it.
FailureKind status_kind(long status) {
  return status == 404 || status == 410 ? FailureKind::not_found : FailureKind::refused;
}

Failure status_failure(long status, bool token_sent, const std::string& url) {
  const std::string code = std::to_string(status);
  const auto refused = [&](std::string text) { return fail(status_kind(status), url, std::move(text)); };
  if ((status == 401 || status == 403) && token_sent)
    return refused("HTTP " + code +
                   ": the Hugging Face token was refused; check it, and that the model's licence was accepted.");
  if (status == 401 || status == 403)
    return refused("HTTP " + code + ": this file needs a Hugging Face token and an accepted licence.");
  return refused("HTTP " + code + " from the server.");
}

/** The partial file, opened when the final answer turns out to be a success. */
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) {}

  Result<void> open() {
    file_ = platform::open_file(path_, platform::OpenFor::Replacing);
    if (!file_) return platform::os_failure(errno, path_);
    return {};
  }
  bool is_open() const { return static_cast<bool>(file_); }

  /** Writes every byte; a failure answers the system's error number. */
  int write(std::string_view bytes) { return platform::write_all(file_.get(), bytes); }

  /** Flushes to disk and closes, so a destination renamed from it survives a crash whole. */
  int finish() {
    const int synced = platform::sync_file(file_.get());
    const int closed = file_.close();
    return synced != 0 ? synced : closed;
  }

 private:
  fs::path path_;
  platform::UniqueFd file_;
};

/** What happened during the transfer, for telling the failures apart afterwards. */
struct TransferState {
  long final_status = 0;
  uint64_t total = 0;
  std::optional<Failure> local_error;  // a file error, or no room for the body, that stopped the transfer
  bool refused_status = false;         // the answer was not a success
};

/** A file error by its kind, or, for a full disk, which file did not fit where. */
Failure write_failure(int error_number, const DownloadRequest& request, const fs::path& partial) {
  return setup_write_failure(error_number, request.name, partial.parent_path(), partial);
}

/** Refuses a body of `length` bytes that the disk cannot take; the partial file's own bytes count as free. */
std::optional<Failure> missing_room(const DownloadRequest& request, const fs::path& partial, uint64_t length) {
  const fs::path folder = partial.parent_path();
  const auto free = free_bytes_in(folder);
  if (!free) return std::nullopt;
  std::error_code ec;
  const auto left_over = fs::file_size(partial, ec);
  const uint64_t room = *free + (ec ? 0 : left_over);
  if (room >= length) return std::nullopt;
  return fail(FailureKind::no_space, folder.native(), needs_more_space_text(request.name, length, room, folder));
}

/** A transfer that broke after a successful answer began, in words; the client's text goes to the log. */
Failure interrupted(const DownloadRequest& request, const Failure& client_failure) {
  append_app_log("setup: downloading " + request.name + " broke off: " + client_failure.detail);
  if (client_failure.is(FailureKind::timed_out))
    return fail(FailureKind::timed_out, request.url,
                "The download of " + request.name + " stalled: almost no data arrived for " +
                    std::to_string(request.stall_seconds) + " s. Press again to retry.");
  return fail(client_failure.kind, request.url,
              "The download of " + request.name + " was cut off before its end. Press again to retry.");
}

Result<void> verify_and_move(const DownloadRequest& request, const fs::path& partial) {
  if (request.sha256) {
    emit_setup_progress(request.app, "verify", request.name);
    auto digest = sha256_of_file(partial);
    if (!digest) return digest.failure();
    if (!digest_matches(*digest, *request.sha256)) {
      std::error_code ec;
      fs::remove(partial, ec);
      return fail(FailureKind::untrusted, request.url,
                  "Checksum mismatch for " + request.name + "; the download was discarded.");
    }
  }
  std::error_code ec;
  fs::rename(partial, request.dest, ec);
  if (ec) return platform::os_failure(ec, request.dest);
  return {};
}

}  // namespace

fs::path partial_path_for(const fs::path& dest) {
  fs::path partial = dest;
  if (dest.has_extension()) return partial.replace_extension("part");
  return partial += ".part";
}

bool is_https_url(const std::string& url) { return url.starts_with("https://"); }

long download_stall_seconds() {
  // Tests may shorten the wait through this setting; nothing can lengthen it.
  static const long seconds = [] {
    long value = 0;
    if (const auto text = env_text("ZORV_TEST_DOWNLOAD_STALL_SECONDS"))
      std::from_chars(text->data(), text->data() + text->size(), value);
    return value > 0 && value < kDownloadStallSeconds ? value : kDownloadStallSeconds;
  }();
  return seconds;
}

Result<void> download_verified(const DownloadRequest& request) {
  if (!is_https_url(request.url)) return fail(FailureKind::unsupported, request.url, kHttpsOnlyText);
  std::error_code ec;
  if (request.dest.has_parent_path()) fs::create_directories(request.dest.parent_path(), ec);
  if (ec) return platform::os_failure(ec, request.dest.parent_path());
  const fs::path partial = partial_path_for(request.dest);
  const PathClaim claim(partial);

  PartialFile file(partial);
  TransferState state;
  DownloadProgressThrottle progress;

  net::HttpRequest http = https_get(request.url, kDownloadFloorBytesPerSecond, request.stall_seconds);
  const bool token_sent = request.token && !request.token->empty();
  if (token_sent) http.headers.push_back("Authorization: Bearer " + *request.token);
  http.on_head = [&](long status, std::optional<uint64_t> length) {
    state.final_status = status;
    state.total = length.value_or(0);
    if (is_success(status) && length) state.local_error = missing_room(request, partial, *length);
  };
  http.on_body = [&](std::string_view chunk) {
    if (state.local_error) return false;
    if (!is_success(state.final_status)) {
      state.refused_status = true;
      return false;
    }
    if (!file.is_open()) {
      if (auto opened = file.open(); !opened) {
        state.local_error = opened.failure();
        return false;
      }
    }
    if (const int error = file.write(chunk); error != 0) {
      state.local_error = write_failure(error, request, partial);
      return false;
    }
    if (progress.add(chunk.size()))
      emit_setup_progress(request.app, "download", request.name, progress.done(), state.total);
    return true;
  };

  auto response = net::perform(http);
  if (state.local_error) return *state.local_error;
  if (state.refused_status) return status_failure(state.final_status, token_sent, request.url);
  if (!response) {
    if (response.kind() == FailureKind::unsupported) return fail(FailureKind::unsupported, http.url, kHttpsOnlyText);
    if (is_success(state.final_status)) return interrupted(request, response.failure());
    append_app_log("setup: downloading " + request.name + " failed: " + response.failure().detail);
    return fail(response.kind(), request.url,
                "Connection failed for " + request.name + ": the server " +
                    net::transport_failure_words(response.kind()) + ".");
  }
  if (!is_success(response->status)) return status_failure(response->status, token_sent, request.url);
  if (!file.is_open()) {
    if (auto opened = file.open(); !opened) return opened;  // an empty body still makes the file
  }
  if (const int error = file.finish(); error != 0) return write_failure(error, request, partial);
  emit_setup_progress(request.app, "download", request.name, progress.done(), state.total);
  return verify_and_move(request, partial);
}

namespace {

/** Why a small text could not be fetched, to be worded for its source. */
struct TextRefusal {
  std::string url;
  long status = 0;   // the final answer's status when one came (a success cut short, or a refusal); else 0
  std::string text;  // the HTTP client's description when the transfer failed; empty for a refusing status
  FailureKind kind = FailureKind::other;  // the transfer's failure, when it failed
  uint64_t body_limit = 0;                // the most the document could hold, for one that was larger
};

Failure text_fetch_failure(const TextRefusal& failure, const TextSource& source) {
  const std::string& site = source.site;
  const std::string& document = source.document;
  const std::string code = " (HTTP " + std::to_string(failure.status) + ")";
  append_app_log("setup: fetching " + document +
                 " failed: " + (failure.text.empty() ? "HTTP " + std::to_string(failure.status) : failure.text));
  const auto failed = [&](FailureKind kind, std::string text) { return fail(kind, failure.url, std::move(text)); };
  if (failure.status == 0) return failed(failure.kind, site + " " + net::transport_failure_words(failure.kind) + ".");
  if (is_success(failure.status) && failure.kind == FailureKind::too_large)
    return failed(failure.kind, document + " is larger than allowed (" + size_text(failure.body_limit) + ").");
  if (is_success(failure.status)) return failed(failure.kind, document + " arrived incomplete; try again.");
  const FailureKind refused = status_kind(failure.status);
  if (failure.status >= 300 && failure.status <= 399) return failed(refused, site + " has moved" + code + ".");
  if (refused == FailureKind::not_found) return failed(refused, document + " is missing" + code + ".");
  if (failure.status >= 500) return failed(refused, site + " failed" + code + "; try again later.");
  return failed(refused, site + " refused the request" + code + ".");
}

Result<std::string> fetch_text(net::HttpRequest http, const TextSource& source) {
  long status = 0;
  http.on_head = [&](long head, std::optional<uint64_t>) { status = head; };
  auto response = net::perform(http);
  if (!response) {
    const bool redirected = status >= 300 && status <= 399;  // a redirect's head is no answer yet
    return text_fetch_failure(
        TextRefusal{http.url, redirected ? 0 : status, response.failure().detail, response.kind(), http.max_body_bytes},
        source);
  }
  if (!is_success(response->status)) return text_fetch_failure(TextRefusal{http.url, response->status, ""}, source);
  return std::move(response->body);
}

}  // namespace

Result<std::string> fetch_text_over_https(const std::string& url, const TextSource& source) {
  return fetch_text(https_get(url, kTextFloorBytesPerSecond, kTextStallSeconds), source);
}

Result<std::string> fetch_text_over_loopback_http(const std::string& url, const TextSource& source) {
  net::HttpRequest http = https_get(url, kTextFloorBytesPerSecond, kTextStallSeconds);
  http.https_only = false;
  http.follow_redirects = false;  // a redirect could lead off this machine
  return fetch_text(std::move(http), source);
}

}  // namespace zorv
