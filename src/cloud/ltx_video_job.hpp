#pragma once
// The LTX video job's checks and requests: pure, so the contract is tested without a network.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "net/http_client.hpp"

namespace zorv::cloud {

inline constexpr const char* kLtxApiBase = "https://api.ltx.video";
inline constexpr size_t kMaxSourceImageBytes = 28 * 1048576;

struct VideoJob {
  std::string prompt;
  uint32_t seconds = 0;
  std::string model;
  std::string resolution;
  std::string project;
  std::optional<std::string> image;  // a data URL
};

/** The prompt and the settings, checked before the key is looked at. */
Result<void> check_video_job(const VideoJob& job);

/** The start image's size and kind (the Base64 part is never decoded). */
Result<void> check_source_image(const std::string& image);

/** "image-to-video" or "text-to-video": names both the submission and the status path. */
std::string_view ltx_endpoint(const VideoJob& job);

/** The one paid request. */
net::HttpRequest submission_request(const VideoJob& job, const std::string& key);

/** A poll of the job's state. */
net::HttpRequest status_request(const VideoJob& job, const std::string& job_id, const std::string& key);

/** ASCII letters, digits, "_" and "-" only: the id goes into a path and two file names. */
bool is_valid_job_id(std::string_view id);

/** The submission answer as kept in the job record: sorted members, two blanks per level. */
std::string job_record_text(const nlohmann::json& submission_answer);

/**
 * Writes "ltx-job-<id>.json" into the logs folder, replacing it whole; answers its path, none when
 * it could not be written (a failure is not the job's: the record is a courtesy).
 */
std::optional<std::filesystem::path> write_job_record(const std::string& job_id, const nlohmann::json& answer);

}  // namespace zorv::cloud
