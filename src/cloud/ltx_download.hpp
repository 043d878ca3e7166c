#pragma once
// Where a finished clip may be fetched from, and whether what came back is an MP4 file.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv::cloud {

// The provider's storage host, and the domains whose subdomains may serve its clips.
inline constexpr std::string_view kLtxStorageHost = "storage.googleapis.com";
inline constexpr std::string_view kLtxStorageDomain = "storage.googleapis.com";
inline constexpr std::string_view kLtxApiDomain = "ltx.video";
inline constexpr std::string_view kLtxVideoDomain = "ltx.studio";

/** A lower-case host as the URL parser gives it: the storage host or a subdomain of the four domains. */
bool is_recognized_storage_host(std::string_view host);

/**
 * The address the clip is fetched from (as the parser wrote it back, so what was checked is what is
 * fetched), or the text telling why it is refused.
 */
Result<std::string> checked_download_url(const std::string& video_url, const std::string& job_id);

/** At least 12 bytes with "ftyp" at offsets 4 to 7. */
bool looks_like_mp4(std::string_view bytes);

}  // namespace zorv::cloud
