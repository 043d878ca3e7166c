/*
 * Decides whether a finished clip's address may be fetched and whether fetched bytes start like an
 * MP4. libcurl parses the address once, and the scheme, the host and the returned text all come
 * from that one handle. Only https on a recognized host passes.
 */
#include "cloud/ltx_download.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "core/text.hpp"

namespace zorv::cloud {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The length test and the dot keep the match on a label boundary: for "ltx.video", "a.ltx.video"
// passes, while "myltx.video" and the bare domain do not.
bool is_subdomain_of(std::string_view host, std::string_view domain) {
  return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// One part of a parsed URL, or none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  // The parser's string is the caller's to free, hence the copy first.
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

bool is_recognized_storage_host(std::string_view host) {
  return host == kLtxStorageHost || is_subdomain_of(host, kLtxStorageDomain) || is_subdomain_of(host, kLtxApiDomain) ||
         is_subdomain_of(host, kLtxVideoDomain);
}

Result<std::string> checked_download_url(const std::string& video_url, const std::string& job_id) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  // The flag lets schemes libcurl does not support parse too, so they reach the https test below
  // and its `untrusted` failure.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, video_url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return fail(FailureKind::engine_unreadable, video_url, "Invalid video download URL");
  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  const auto host = url_part(url.get(), CURLUPART_HOST);
  const auto full = url_part(url.get(), CURLUPART_URL);
  if (!scheme || ascii_lower(*scheme) != "https" || !host || !full || !is_recognized_storage_host(ascii_lower(*host)))
    return fail(FailureKind::untrusted, video_url,
                "LTX job " + job_id +
                    " completed. Download its video from the provider console; the storage host is not recognized.");
  return *full;
}

bool looks_like_mp4(std::string_view bytes) { return bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp"; }

}  // namespace zorv::cloud
