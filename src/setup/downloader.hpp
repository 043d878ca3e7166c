#pragma once
// The one routine through which setup fetches files: https only, into a partial file beside the
// destination, progress reported, digest checked, and only then moved onto the destination.
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

inline constexpr const char* kHttpsOnlyText = "Downloads must use https.";

/** 30 s, or less when the environment setting ZORV_TEST_DOWNLOAD_STALL_SECONDS asks for less (tests only). */
long download_stall_seconds();

struct DownloadRequest {
  AppHandle& app;
  std::string url;
  std::filesystem::path dest;
  std::string name;                     // shown in every event and in the checksum message
  std::optional<std::string> sha256{};  // expected digest, either case; none: no check
  std::optional<std::string> token{};   // bearer token for the first host; none or empty: none
  // A transfer slower than 1 KiB/s for this long fails instead of hanging.
  long stall_seconds = download_stall_seconds();
};

/** The destination with its extension replaced by "part" (".part" added when it has none). */
std::filesystem::path partial_path_for(const std::filesystem::path& dest);

/** True when the address starts with exactly "https://". */
bool is_https_url(const std::string& url);

/**
 * Downloads the file. A destination that exists afterwards is complete and, with a digest, verified.
 * A second download through the same partial file waits for the first to finish.
 */
Result<void> download_verified(const DownloadRequest& request);

/** Who answers a small text and what it is, as its failures name them: "The update service", "The manifest". */
struct TextSource {
  std::string site;
  std::string document;
};

/**
 * GETs a small document (a manifest, a digest list) with the downloads' https rule and time-outs; a success
 * only. A failure is its kind about the address in words naming the site and the document; the client's
 * description goes to the app log.
 */
Result<std::string> fetch_text_over_https(const std::string& url, const TextSource& source);

/** The same over plain http for an address the caller checked lies on this machine; no redirects. */
Result<std::string> fetch_text_over_loopback_http(const std::string& url, const TextSource& source);

}  // namespace zorv
