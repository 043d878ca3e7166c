#include "cloud/ltx_video.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "cloud/cloud_keys.hpp"
#include "cloud/cloud_output.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/ltx_download.hpp"
#include "cloud/output_item.hpp"
#include "cloud/project_folders.hpp"
#include "core/elastic_pool.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

namespace zorv::cloud {
namespace {

std::atomic<long long> poll_interval_ms{5000};
constexpr int kLongestPauseFactor = 12;  // a minute between polls at the most, Retry-After aside
constexpr int kReadRetries = 3;
constexpr uint64_t kClipLimit = 512 << 20;  // held whole in memory; a 10-second clip is some tens of MiB
constexpr std::chrono::milliseconds kFirstRetryPause{2000};

void sleep_for(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }
std::atomic<testing::Pause> pause_fn{&sleep_for};

Result<void> pause(std::chrono::milliseconds length) {
  try {
    run_blocking([length] { pause_fn.load()(length); });
    return {};
  } catch (const std::exception& e) {
    // The blocking pool stops only as the studio closes.
    Failure failure = fail(FailureKind::cancelled, "", "The wait for the cloud video ended as the studio closed.");
    failure.detail = e.what();
    return failure;
  }
}

// Nothing came back, the body was cut short, or the host had a passing fault.
bool is_transient(const CloudReply& reply) { return reply.reply != Reply::Complete || reply.status >= 500; }

// The clip's download is a free read: one that fails on the network or with a 5xx answer is sent
// again a few times, pausing twice as long each time, before its failure counts.
CloudReply send_read(const net::HttpRequest& request) {
  auto reply = send_once(request);
  auto wait = kFirstRetryPause;
  for (int retry = 0; retry < kReadRetries && is_transient(reply); ++retry, wait *= 2) {
    if (!pause(wait)) break;
    reply = send_once(request);
  }
  return reply;
}

// The service's answer is not what was asked for.
Failure unreadable(std::string_view item, std::string text) {
  return fail(FailureKind::engine_unreadable, item, std::move(text));
}

// The failure in a sentence of the video job's own; its kind, item and logged detail stay.
Failure reworded(Failure failure, std::string text) {
  failure.text = std::move(text);
  return failure;
}

// Submits the job; answers the provider's identifier once it passed its rule, and the whole answer.
Result<std::pair<std::string, nlohmann::json>> submit(const VideoJob& job, const std::string& key) {
  const auto reply = send_once(submission_request(job, key));
  if (reply.reply == Reply::NoHead && !reply.sent)
    return fail(
        reply.failure, kLtxApiBase,
        "Cloud submission connection failed before the request was sent, so no job was billed. Check the network.");
  if (reply.reply == Reply::NoHead)
    return fail(reply.failure, kLtxApiBase,
                "Cloud submission connection failed. Check the provider console before resubmitting; a job may still "
                "have been billed.");
  if (!reply.success())
    return fail(FailureKind::refused, kLtxApiBase,
                "LTX returned HTTP " + std::to_string(reply.status) + ". Check credits and access.");
  auto answer = reply.json(unreadable(kLtxApiBase, "Invalid LTX submission response"));
  if (!answer) return answer.failure();
  const auto id = answer->find("id");  // end() also for an answer that is no object
  if (id == answer->end() || !id->is_string()) return unreadable(kLtxApiBase, "LTX returned no job identifier");
  std::string job_id = id->get<std::string>();
  if (!is_valid_job_id(job_id)) return unreadable(kLtxApiBase, "Invalid provider job identifier");
  return std::pair{std::move(job_id), std::move(*answer)};
}

// What one status request told: the finished job, a definite end, a passing fault to wait out, or
// (none of these) a job still running.
struct Poll {
  std::optional<nlohmann::json> completed;
  std::optional<Failure> failure;
  std::optional<std::string> fault;  // what went wrong, for the message when time runs out
  std::chrono::seconds retry_after{0};
};

Poll ended(Failure failure) {
  Poll poll;
  poll.failure = std::move(failure);
  return poll;
}

Poll passing(std::string what, std::chrono::seconds retry_after = {}) {
  Poll poll;
  poll.fault = std::move(what);
  poll.retry_after = retry_after;
  return poll;
}

Poll poll_once(const VideoJob& job, const std::string& job_id, const std::string& key) {
  const auto request = status_request(job, job_id, key);
  const auto reply = send_once(request);
  const std::string http = "HTTP " + std::to_string(reply.status);
  if (reply.reply == Reply::NoHead) return passing("no connection");
  if (reply.too_large()) return passing("an answer larger than " + size_text(request.max_body_bytes));
  if (reply.reply == Reply::CutShort) return passing("an answer cut short");
  // A busy or briefly confused service (a job it does not list yet, a gateway between) is waited out.
  if (reply.status == 429 || reply.status == 404 || reply.status >= 500) return passing(http, reply.retry_after);
  if (!reply.success())
    return ended(fail(FailureKind::refused, job_id, "Cannot check LTX job " + job_id + ": " + http));
  auto answer = reply.json(unreadable(request.url, "an answer that was no JSON"));
  if (!answer) return passing(answer.error());  // a captive portal's page
  if (const auto status = answer->find("status"); status != answer->end() && status->is_string()) {
    if (*status == "failed")
      return ended(fail(FailureKind::refused, job_id, "LTX job " + job_id + " failed. See your provider console."));
    if (*status == "completed") {
      Poll poll;
      poll.completed = std::move(*answer);
      return poll;
    }
  }
  return {};
}

// Polls until the job completes; answers its status answer. Passing faults never end the job: the
// polls go on, pausing longer after each fault in a row, for as long as the job's time limit (the
// pauses of its 180 polls) allows.
Result<nlohmann::json> wait_for_completion(const VideoJob& job, const std::string& job_id, const std::string& key) {
  const std::chrono::milliseconds interval(poll_interval_ms.load());
  auto left = interval * kMaxStatusPolls;
  auto wait = interval;
  int faults_in_row = 0;
  std::string last_fault;
  while (left.count() > 0) {
    const auto length = std::min(wait, left);
    if (auto paused = pause(length); !paused) return paused.failure();
    left -= length;
    auto poll = poll_once(job, job_id, key);
    if (poll.completed) return std::move(*poll.completed);
    if (poll.failure) return *poll.failure;
    if (poll.fault) {
      ++faults_in_row;
      last_fault = *poll.fault;
      wait = std::max(std::min(interval * (1 << std::min(faults_in_row, 4)), interval * kLongestPauseFactor),
                      std::chrono::milliseconds(poll.retry_after));
    } else {
      faults_in_row = 0;
      wait = interval;
    }
  }
  if (faults_in_row > 0)
    return fail(FailureKind::timed_out, job_id,
                "Could not check LTX job " + job_id + " within its 15 minutes: the last " +
                    std::to_string(faults_in_row) + " status requests failed (" + last_fault +
                    "). It may still be running; check the provider console. No new job was submitted.");
  return fail(FailureKind::timed_out, job_id,
              "LTX job " + job_id +
                  " is still running after 15 minutes. Check the provider console; no duplicate job was submitted.");
}

// The checked address of the finished clip.
Result<std::string> clip_address(const nlohmann::json& completed, const std::string& job_id) {
  const nlohmann::json* video_url = nullptr;
  if (const auto result = completed.find("result"); result != completed.end())
    if (const auto found = result->find("video_url"); found != result->end() && found->is_string()) video_url = &*found;
  if (!video_url) return unreadable(job_id, "LTX completed without a video URL");
  return checked_download_url(video_url->get<std::string>(), job_id);
}

Result<std::string> download_clip(const std::string& url, const std::string& job_id) {
  net::HttpRequest request;  // no authorization: the key stays with the API host
  request.url = url;
  request.timeout_ms = 90 * 1000;
  request.max_body_bytes = kClipLimit;
  const auto reply = send_read(request);
  if (reply.reply == Reply::NoHead) return fail(reply.failure, url, "Cannot download LTX job " + job_id + ".");
  if (!reply.success()) return fail(FailureKind::refused, url, "Cannot download completed LTX job " + job_id + ".");
  if (reply.too_large())
    return fail(FailureKind::too_large, url,
                "The clip of LTX job " + job_id + " is larger than " + size_text(kClipLimit) + ".");
  if (reply.reply == Reply::CutShort) return fail(reply.failure, url, "Cloud video download was interrupted.");
  if (!looks_like_mp4(reply.body)) return unreadable(url, "Cloud returned an unexpected video format.");
  return reply.body;
}

// Written whole under a temporary name beside the clip, then renamed: a full disk leaves no part.
Result<OutputItem> save_clip(const VideoJob& job, const std::string& job_id, const std::string& clip) {
  OutputItem item{"Zorv_LTX_" + job_id + ".mp4", project_subfolder(job.project)};
  auto folder = cloud_output_folder(item.subfolder);
  if (!folder) return reworded(folder.failure(), as_sentence(folder.error()));
  if (auto written = write_file_atomic(*folder / item.filename, clip); !written)
    return reworded(written.failure(),
                    "The clip of LTX job " + job_id + " could not be saved: " + as_sentence(written.error()));
  return item;
}

// What follows every failure after the job finished: the paid clip is not lost.
std::string clip_still_on_service(const std::optional<std::filesystem::path>& record) {
  if (!record) return " The clip is still on the service; retrieve it from your provider console.";
  return " The clip is still on the service; its address is kept in " + path_text(*record) + ".";
}

}  // namespace

Result<Json> generate_cloud_video(AppState& state, const VideoJob& job) {
  if (auto checked = check_video_job(job); !checked) return checked.failure();
  auto key = copy_key(state, CloudService::Video);
  if (!key) return key.failure();
  if (key->empty()) return fail(FailureKind::not_found, "LTX API key", "Connect an LTX API key in Settings first");
  if (job.image)
    if (auto checked = check_source_image(*job.image); !checked) return checked.failure();

  auto submitted = submit(job, *key);
  if (!submitted) return submitted.failure();
  auto& [job_id, answer] = *submitted;
  write_job_record(job_id, answer);

  auto completed = wait_for_completion(job, job_id, *key);
  if (!completed) return completed.failure();
  auto url = clip_address(*completed, job_id);
  if (!url) return url.failure();
  // The record gains the clip's address before the download, which a full disk or a kill may end.
  answer["video_url"] = *url;
  const auto record = write_job_record(job_id, answer);

  auto clip = download_clip(*url, job_id);
  if (!clip) return reworded(clip.failure(), clip.error() + clip_still_on_service(record));
  auto saved = save_clip(job, job_id, *clip);
  if (!saved) return reworded(saved.failure(), saved.error() + clip_still_on_service(record));
  return output_item_json(*saved);
}

namespace testing {
void set_poll_interval(std::chrono::milliseconds interval) { poll_interval_ms = interval.count(); }
void set_pause(Pause pause) { pause_fn = pause ? pause : &sleep_for; }
}  // namespace testing

}  // namespace zorv::cloud
