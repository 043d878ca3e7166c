/*
 * Checks a video job and builds its texts: the submission and status requests and the record kept
 * on disk. The request builders check nothing themselves, so the job checks, and is_valid_job_id
 * for an identifier from the service, have to pass first. The same VideoJob has to serve from
 * submission to the last poll, since whether it has an image picks the path of both requests.
 */
#include "cloud/ltx_video_job.hpp"

#include <array>

#include "cloud/cloud_request.hpp"
#include "core/files.hpp"
#include "core/text.hpp"
#include "shell/locators.hpp"

namespace zorv::cloud {
namespace {

constexpr size_t kMaxPromptChars = 5000;
constexpr long kTimeoutMs = 90 * 1000;
constexpr uint64_t kJobAnswerLimit = 1 << 20;  // the service's job records are a few fields
constexpr int kFps = 24;
constexpr std::array<std::string_view, 2> kModels = {"ltx-2-5-fast", "ltx-2-5-pro"};
constexpr std::array<std::string_view, 3> kResolutions = {"1280x720", "720x1280", "720x720"};
constexpr std::array<std::string_view, 3> kImagePrefixes = {"data:image/png;base64,", "data:image/jpeg;base64,",
                                                            "data:image/webp;base64,"};

// Code points of valid UTF-8: every byte that does not continue a sequence.
size_t code_points(std::string_view text) {
  size_t n = 0;
  // Continuation bytes look like 10xxxxxx and are skipped: "é", bytes C3 A9, adds 1 for C3 and 0
  // for A9.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

template <size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  for (auto a : allowed)
    if (value == a) return true;
  return false;
}

// The default handler throws on invalid UTF-8; `replace` writes U+FFFD instead, so a malformed
// prompt still gives a request body.
std::string dump_compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<void> check_video_job(const VideoJob& job) {
  // Trimming only serves to refuse a blank prompt; the length counts the untrimmed text, which is
  // also what gets sent.
  if (trim(job.prompt).empty() || code_points(job.prompt) > kMaxPromptChars)
    return fail(FailureKind::invalid_input, "prompt", "Cloud video prompt must contain 1\u20135,000 characters");
  const bool seconds_ok = job.seconds == 6 || job.seconds == 8 || job.seconds == 10;
  if (!seconds_ok || !is_one_of(job.model, kModels) || !is_one_of(job.resolution, kResolutions))
    return fail(FailureKind::unsupported, "settings", "Unsupported cloud video settings");
  return {};
}

Result<void> check_source_image(const std::string& image) {
  constexpr std::string_view kRefusedText = "Cloud source image must be PNG, JPEG or WebP under 20 MB";
  // Counts characters of the data URL, prefix included. Base64 spends 4 on every 3 bytes, so 28
  // MiB of text carries about 21 MiB of image.
  if (image.size() > kMaxSourceImageBytes) return fail(FailureKind::too_large, "image", std::string(kRefusedText));
  for (auto prefix : kImagePrefixes)
    if (image.starts_with(prefix)) return {};
  return fail(FailureKind::unsupported, "image", std::string(kRefusedText));
}

std::string_view ltx_endpoint(const VideoJob& job) { return job.image ? "image-to-video" : "text-to-video"; }

net::HttpRequest submission_request(const VideoJob& job, const std::string& key) {
  nlohmann::json body = {{"duration", job.seconds},
                         {"fps", kFps},
                         {"model", job.model},
                         {"prompt", job.prompt},
                         {"resolution", job.resolution}};
  // Without an image the member is left out altogether, not sent as null.
  if (job.image) body["image_uri"] = *job.image;  // members stay sorted: duration, fps, image_uri, model...
  net::HttpRequest request;
  request.method = "POST";
  request.url = std::string(kLtxApiBase) + "/v2/" + std::string(ltx_endpoint(job));
  request.headers = {authorization_header(key), "content-type: application/json"};
  request.body = dump_compact(body);
  request.timeout_ms = kTimeoutMs;
  request.max_body_bytes = kJobAnswerLimit;
  return request;
}

net::HttpRequest status_request(const VideoJob& job, const std::string& job_id, const std::string& key) {
  net::HttpRequest request;
  request.url = std::string(kLtxApiBase) + "/v2/" + std::string(ltx_endpoint(job)) + "/" + job_id;
  request.headers = {authorization_header(key)};
  request.timeout_ms = kTimeoutMs;
  request.max_body_bytes = kJobAnswerLimit;
  return request;
}

// With no "/" or "." let through, an id cannot climb out of the folder its file names are joined
// to, nor add further segments to the status URL.
bool is_valid_job_id(std::string_view id) {
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string job_record_text(const nlohmann::json& submission_answer) {
  return submission_answer.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// generate_cloud_video calls this twice with one id, the second time with the clip's address
// added, so that write replaces the first.
std::optional<std::filesystem::path> write_job_record(const std::string& job_id, const nlohmann::json& answer) {
  const auto logs = logs_dir();
  if (!logs) return std::nullopt;
  auto record = *logs / ("ltx-job-" + job_id + ".json");
  if (!write_file_atomic(record, job_record_text(answer))) return std::nullopt;
  return record;
}

}  // namespace zorv::cloud
