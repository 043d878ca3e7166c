#include "setup/downloader.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/text.hpp"
#include "net/http_client.hpp"
#include "net/transport_failure.hpp"
#include "shell/app_log.hpp"
#include "core/files.hpp"
#include "setup/path_claim.hpp"
#include "setup/setup_progress.hpp"
#include "setup/sha256.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr long kConnectTimeoutMs = 30000;
constexpr int kMaxRedirects = 10;
constexpr long kTextStallSeconds = 60;

/** https only, also on every redirect, with a connect time-out and stall detection. */
net::HttpRequest https_get(const std::string& url, long stall_seconds) {
  net::HttpRequest http;
  http.url = url;
  http.connect_timeout_ms = kConnectTimeoutMs;
  http.low_speed_bytes = 1;
  http.low_speed_seconds = stall_seconds;
  http.follow_redirects = true;
  http.max_redirects = kMaxRedirects;
  http.https_only = true;
  return http;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status, bool token_sent) {
  const std::string code = std::to_string(status);
  if ((status == 401 || status == 403) && token_sent)
    return "HTTP " + code +
           ": the Hugging Face token was refused; check it, and that the model's licence was accepted.";
  if (status == 401 || status == 403)
    return "HTTP " + code + ": this file needs a Hugging Face token and an accepted licence.";
  return "HTTP " + code + " from the server.";
}

// The client names the refused scheme of a redirect with curl's own text for it; the first
// address was checked before sending, so this can only be a redirect away from https.
bool is_refused_scheme(const std::string& client_error) {
  return client_error.starts_with(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
}

/** The partial file, opened when the final answer turns out to be a success. */
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) {}
  ~PartialFile() { close(); }

  Result<void> open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail(os_error_text(errno));
    return {};
  }
  bool is_open() const { return fd_ >= 0; }

  Result<void> write(std::string_view bytes) { return write_all_fd(fd_, bytes); }

  /** Flushes to disk and closes, so a destination renamed from it survives a crash whole. */
  Result<void> finish() {
    if (::fsync(fd_) != 0) return fail(os_error_text(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(os_error_text(errno));
    return {};
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

/** What happened during the transfer, for telling the failures apart afterwards. */
struct TransferState {
  long final_status = 0;
  uint64_t total = 0;
  std::optional<std::string> local_error;  // a file error that stopped the transfer
  bool refused_status = false;             // the answer was not a success
};

Result<void> verify_and_move(const DownloadRequest& request, const fs::path& partial) {
  if (request.sha256) {
    emit_setup_progress(request.app, "verify", request.name);
    auto digest = sha256_of_file(partial);
    if (!digest) return digest.failure();
    if (!digest_matches(*digest, *request.sha256)) {
      std::error_code ec;
      fs::remove(partial, ec);
      return fail("Checksum mismatch for " + request.name + "; the download was discarded.");
    }
  }
  std::error_code ec;
  fs::rename(partial, request.dest, ec);
  if (ec) return fail(os_error_text(ec));
  return {};
}

}  // namespace

fs::path partial_path_for(const fs::path& dest) {
  fs::path partial = dest;
  if (dest.has_extension()) return partial.replace_extension("part");
  return partial += ".part";
}

bool is_https_url(const std::string& url) { return url.starts_with("https://"); }

Result<void> download_verified(const DownloadRequest& request) {
  if (!is_https_url(request.url)) return fail(kHttpsOnlyText);
  std::error_code ec;
  if (request.dest.has_parent_path()) fs::create_directories(request.dest.parent_path(), ec);
  if (ec) return fail(os_error_text(ec));
  const fs::path partial = partial_path_for(request.dest);
  const PathClaim claim(partial);

  PartialFile file(partial);
  TransferState state;
  DownloadProgressThrottle progress;

  net::HttpRequest http = https_get(request.url, request.stall_seconds);
  const bool token_sent = request.token && !request.token->empty();
  if (token_sent) http.headers.push_back("Authorization: Bearer " + *request.token);
  http.on_head = [&](long status) { state.final_status = status; };
  http.on_progress = [&](uint64_t, uint64_t total) {
    state.total = total;
    return true;
  };
  http.on_body = [&](std::string_view chunk) {
    if (!is_success(state.final_status)) {
      state.refused_status = true;
      return false;
    }
    if (!file.is_open()) {
      if (auto opened = file.open(); !opened) {
        state.local_error = opened.error();
        return false;
      }
    }
    if (auto written = file.write(chunk); !written) {
      state.local_error = written.error();
      return false;
    }
    if (progress.add(chunk.size()))
      emit_setup_progress(request.app, "download", request.name, progress.done(), state.total);
    return true;
  };

  auto response = net::perform(http);
  if (state.local_error) return fail(*state.local_error);
  if (state.refused_status) return fail(status_text(state.final_status, token_sent));
  if (!response) {
    if (is_refused_scheme(response.error())) return fail(kHttpsOnlyText);
    if (is_success(state.final_status)) return fail("Download interrupted: " + response.error());
    append_app_log("setup: downloading " + request.name + " failed: " + response.error());
    return fail("Connection failed: the server " + net::transport_failure_words(response.error()) + ".");
  }
  if (!is_success(response->status)) return fail(status_text(response->status, token_sent));
  if (!file.is_open()) {
    if (auto opened = file.open(); !opened) return opened;  // an empty body still makes the file
  }
  state.total = 0;
  if (auto content_length = response->header("content-length")) {
    try {
      state.total = std::stoull(*content_length);
    } catch (const std::exception&) {
    }
  }
  if (auto finished = file.finish(); !finished) return finished;
  emit_setup_progress(request.app, "download", request.name, progress.done(), state.total);
  return verify_and_move(request, partial);
}

namespace {

std::variant<std::string, TextFetchFailure> fetch_text(net::HttpRequest http) {
  long status = 0;
  http.on_head = [&](long head) { status = head; };
  auto response = net::perform(http);
  if (!response) {
    const bool redirected = status >= 300 && status <= 399;  // a redirect's head is no answer yet
    return TextFetchFailure{redirected ? 0 : status, response.error()};
  }
  if (!is_success(response->status)) return TextFetchFailure{response->status, ""};
  return std::move(response->body);
}

}  // namespace

std::variant<std::string, TextFetchFailure> fetch_text_over_https(const std::string& url) {
  return fetch_text(https_get(url, kTextStallSeconds));
}

std::string text_fetch_failure_words(const TextFetchFailure& failure, const std::string& site,
                                     const std::string& document) {
  const std::string code = " (HTTP " + std::to_string(failure.status) + ")";
  append_app_log("setup: fetching " + document +
                 " failed: " + (failure.text.empty() ? "HTTP " + std::to_string(failure.status) : failure.text));
  if (failure.status == 0) return site + " " + net::transport_failure_words(failure.text) + ".";
  if (is_success(failure.status)) return document + " arrived incomplete; try again.";
  if (failure.status >= 300 && failure.status <= 399) return site + " has moved" + code + ".";
  if (failure.status == 404 || failure.status == 410) return document + " is missing" + code + ".";
  if (failure.status >= 500) return site + " failed" + code + "; try again later.";
  return site + " refused the request" + code + ".";
}

std::variant<std::string, TextFetchFailure> fetch_text_over_loopback_http(const std::string& url) {
  net::HttpRequest http = https_get(url, kTextStallSeconds);
  http.https_only = false;
  http.follow_redirects = false;  // a redirect could lead off this machine
  return fetch_text(std::move(http));
}

}  // namespace zorv
