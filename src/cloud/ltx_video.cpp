#include "cloud/ltx_video.hpp"

#include <atomic>
#include <thread>

#include "cloud/cloud_keys.hpp"
#include "cloud/cloud_output.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/ltx_download.hpp"
#include "cloud/output_item.hpp"
#include "cloud/project_folders.hpp"
#include "core/elastic_pool.hpp"
#include "core/files.hpp"

namespace zorv::cloud {
namespace {

std::atomic<long long> poll_interval_ms{5000};
constexpr int kReadRetries = 3;
constexpr std::chrono::milliseconds kFirstRetryPause{2000};

void sleep_for(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }
std::atomic<testing::Pause> pause_fn{&sleep_for};

Result<void> pause(std::chrono::milliseconds length) {
  try {
    run_blocking([length] { pause_fn.load()(length); });
    return {};
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Result<void> pause_before_poll() { return pause(std::chrono::milliseconds(poll_interval_ms.load())); }

// Nothing came back, the body was cut short, or the host had a passing fault.
bool is_transient(const CloudReply& reply) { return reply.reply != Reply::Complete || reply.status >= 500; }

// Status polls and the clip's download are free reads: one that fails on the network or with a 5xx
// answer is sent again a few times, pausing twice as long each time, before its failure counts.
CloudReply send_read(const net::HttpRequest& request) {
  auto reply = send_once(request);
  auto wait = kFirstRetryPause;
  for (int retry = 0; retry < kReadRetries && is_transient(reply); ++retry, wait *= 2) {
    if (!pause(wait)) break;
    reply = send_once(request);
  }
  return reply;
}

// Submits the job; answers the provider's identifier once it passed its rule, and the whole answer.
Result<std::pair<std::string, nlohmann::json>> submit(const VideoJob& job, const std::string& key) {
  const auto reply = send_once(submission_request(job, key));
  if (reply.reply == Reply::NoHead)
    return fail(
        "Cloud submission connection failed. Check the provider console before resubmitting; a job may still have "
        "been billed.");
  if (!reply.success())
    return fail("LTX returned HTTP " + std::to_string(reply.status) + ". Check credits and access.");
  auto answer = reply.json();
  if (answer.is_discarded()) return fail("Invalid LTX submission response");
  const auto id = answer.find("id");  // end() also for an answer that is no object
  if (id == answer.end() || !id->is_string()) return fail("LTX returned no job identifier");
  std::string job_id = id->get<std::string>();
  if (!is_valid_job_id(job_id)) return fail("Invalid provider job identifier");
  return std::pair{std::move(job_id), std::move(answer)};
}

// Polls until the job completes; answers its status answer.
Result<nlohmann::json> wait_for_completion(const VideoJob& job, const std::string& job_id, const std::string& key) {
  const std::string named = "LTX job " + job_id;
  for (int attempt = 0; attempt < kMaxStatusPolls; ++attempt) {
    if (auto paused = pause_before_poll(); !paused) return paused.failure();
    const auto reply = send_read(status_request(job, job_id, key));
    if (reply.reply == Reply::NoHead)
      return fail("Cannot check " + named + ". It may still be running; no new job was submitted.");
    if (!reply.success()) return fail("Cannot check " + named + ": HTTP " + std::to_string(reply.status));
    const auto answer = reply.json();
    if (answer.is_discarded()) return fail("Invalid response for " + named);
    if (const auto status = answer.find("status"); status != answer.end() && status->is_string()) {
      if (*status == "failed") return fail(named + " failed. See your provider console.");
      if (*status == "completed") return answer;
    }
  }
  return fail(named +
              " is still running after 15 minutes. Check the provider console; no duplicate job was submitted.");
}

Result<std::string> download_clip(const nlohmann::json& completed, const std::string& job_id) {
  const nlohmann::json* video_url = nullptr;
  if (const auto result = completed.find("result"); result != completed.end())
    if (const auto found = result->find("video_url"); found != result->end() && found->is_string()) video_url = &*found;
  if (!video_url) return fail("LTX completed without a video URL");
  auto url = checked_download_url(video_url->get<std::string>(), job_id);
  if (!url) return url.failure();

  net::HttpRequest request;  // no authorization: the key stays with the API host
  request.url = *url;
  request.timeout_ms = 90 * 1000;
  const auto reply = send_read(request);
  if (reply.reply == Reply::NoHead)
    return fail("Cannot download LTX job " + job_id + "; retrieve it from your provider console.");
  if (!reply.success()) return fail("Cannot download completed LTX job " + job_id);
  if (reply.reply == Reply::CutShort) return fail("Cloud video download was interrupted");
  if (!looks_like_mp4(reply.body)) return fail("Cloud returned an unexpected video format");
  return reply.body;
}

}  // namespace

Result<Json> generate_cloud_video(AppState& state, const VideoJob& job) {
  if (auto checked = check_video_job(job); !checked) return checked.failure();
  auto key = copy_video_key(state);
  if (!key) return key.failure();
  if (key->empty()) return fail("Connect an LTX API key in Settings first");
  if (job.image)
    if (auto checked = check_source_image(*job.image); !checked) return checked.failure();

  auto submitted = submit(job, *key);
  if (!submitted) return submitted.failure();
  const auto& [job_id, answer] = *submitted;
  write_job_record(job_id, answer);

  auto completed = wait_for_completion(job, job_id, *key);
  if (!completed) return completed.failure();
  auto clip = download_clip(*completed, job_id);
  if (!clip) return clip.failure();

  OutputItem item{"Zorv_LTX_" + job_id + ".mp4", project_subfolder(job.project)};
  auto folder = cloud_output_folder(item.subfolder);
  if (!folder) return folder.failure();
  if (auto written = write_file_bytes(*folder / item.filename, *clip); !written) return written.failure();
  return output_item_json(item);
}

namespace testing {
void set_poll_interval(std::chrono::milliseconds interval) { poll_interval_ms = interval.count(); }
void set_pause(Pause pause) { pause_fn = pause ? pause : &sleep_for; }
}  // namespace testing

}  // namespace zorv::cloud
