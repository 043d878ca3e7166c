#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <numeric>

#include "core/text.hpp"
#include "cloud/cloud_world.hpp"
#include "cloud/ltx_download.hpp"
#include "cloud/ltx_video.hpp"
#include "core/base64.hpp"
#include "core/files.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::CloudStandin;
using test::CloudWorld;
using test::logged_header;
using test::reply;

// The length is given because the text starts with a zero byte and would otherwise come out empty.
// The literal is split after \x18 since the "f" that follows is a hex digit and would be read into
// the escape.
const std::string kMp4 = std::string(
    "\0\0\0\x18"
    "ftypisom\0\0\x02\0mdat-bytes",
    24);
const std::string kSubmit = "POST /v2/text-to-video";
const std::string kStatus = "GET /v2/text-to-video/abc_123";
const std::string kClipUrl = "https://storage.googleapis.com/ltx-out/abc_123.mp4";
const std::string kClip = "GET /ltx-out/abc_123.mp4";
const std::string kRunningTooLong =
    "timed_out: LTX job abc_123 is still running after 15 minutes. Check the provider console; no duplicate job was "
    "submitted.";

nlohmann::json completed(const nlohmann::json& video_url) {
  return reply(200, nlohmann::json{{"status", "completed"}, {"result", {{"video_url", video_url}}}}.dump());
}

// The bytes travel as base64 so that zero bytes and other binary data pass through the JSON
// scenario unchanged.
nlohmann::json clip_reply(const std::string& bytes) { return {{"status", 200}, {"body_b64", encode_base64(bytes)}}; }

// A job that is accepted as abc_123, runs once, completes and serves its clip; parts replaced per test.
nlohmann::json job_scenario(const nlohmann::json& overrides = nlohmann::json::object()) {
  nlohmann::json routes = {
      {kSubmit, {reply(200, R"({"id":"abc_123","status":"queued"})")}},
      {kStatus, {reply(200, R"({"status":"running"})"), completed(kClipUrl)}},
      {kClip, {clip_reply(kMp4)}},
  };
  // An override replaces the route's whole list of replies, not one entry of it. When a list is
  // shorter than the number of requests, its last reply is repeated, which is how one scripted
  // fault can last for a whole job.
  for (const auto& [route, replies] : overrides.items()) routes[route] = replies;
  return {{"routes", routes}};
}

nlohmann::json args(const std::string& prompt = "a fox", uint32_t seconds = 6,
                    const std::string& model = "ltx-2-5-fast", const std::string& resolution = "1280x720") {
  return {{"prompt", prompt}, {"seconds", seconds}, {"model", model}, {"resolution", resolution}, {"project", ""}};
}

// A missing logs folder sets the error code and gives an empty range, so it counts as no record.
bool has_job_record(const CloudWorld& w) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(w.product / "logs", ec))
    if (entry.path().filename().string().starts_with("ltx-job-")) return true;
  return false;
}

fs::path record_of(const CloudWorld& w, const std::string& id) {
  return w.product / "logs" / ("ltx-job-" + id + ".json");
}

// One job against the default scenario with some routes replaced, the key connected: its answer
// text and the number of requests the stand-in saw.
std::pair<std::string, size_t> run_job(CloudWorld& w, const nlohmann::json& overrides) {
  CloudStandin standin(job_scenario(overrides), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  const auto text = test::outcome(w.h.call("cloud_generate_video", args()));
  return {text, standin.requests().size()};
}

TEST(CloudVideo, InputChecksComeBeforeAnyRequest) {
  CloudWorld w;
  CloudStandin standin(job_scenario(), "Bearer " + w.key);
  // 5,000 characters of two bytes each make 10,000 bytes. The limit counts characters: this prompt
  // passes, and one more letter is refused.
  std::string prompt5000;
  for (int i = 0; i < 5000; ++i) prompt5000 += "\u00e9";
  const std::string prompt_text_error = "invalid_input: Cloud video prompt must contain 1\u20135,000 characters";
  const std::string settings = "unsupported: Unsupported cloud video settings";
  const struct {
    nlohmann::json args;
    std::string error;
  } without_key[] = {
      {args(" \t "), prompt_text_error},
      {args(prompt5000 + "a"), prompt_text_error},
      {args("a", 7), settings},
      {args("a", 6, "LTX-2-5-FAST"), settings},
      {args("a", 10, "ltx-2-5-pro", "1920x1080"), settings},
      {args(prompt5000, 10, "ltx-2-5-pro", "720x720"), "not_found: Connect an LTX API key in Settings first"},
  };
  // No key is connected yet. The last row has valid input throughout and fails on the missing key,
  // which shows that prompt and settings are checked before the key.
  for (const auto& c : without_key) EXPECT_EQ(test::outcome(w.h.call("cloud_generate_video", c.args)), c.error);

  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  const std::string image_error = ": Cloud source image must be PNG, JPEG or WebP under 20 MB";
  // The limit applies to the whole data URL, prefix included, so this text is exactly one byte too
  // long. The next test but one sends a text of exactly the limit and is accepted.
  std::string too_big = "data:image/png;base64,";
  too_big.resize(cloud::kMaxSourceImageBytes + 1, 'A');
  const std::pair<std::string, std::string> images[] = {{"data:image/gif;base64,R0lG", "unsupported"},
                                                        {"DATA:image/png;base64,", "unsupported"},
                                                        {"iVBORw0KGgo", "unsupported"},
                                                        {too_big, "too_large"}};
  for (const auto& [image, kind] : images) {
    auto a = args();
    a["image"] = image;
    EXPECT_EQ(test::outcome(w.h.call("cloud_generate_video", a)), kind + image_error);
  }
  EXPECT_TRUE(standin.requests().empty());
}

// Follows one job through each step. The submission's answer has its fields out of order, and the
// record on disk has them sorted at every level, indented by two spaces, with the clip's address
// added. The prompt goes out with its spaces and line break kept, while the tab after the key is
// trimmed: otherwise the authorization would not match. A null image means the same as none, so
// the text route is used.
TEST(CloudVideo, SubmitsRecordsPollsDownloadsAndSaves) {
  CloudWorld w;
  CloudStandin standin(
      job_scenario({{kSubmit, {reply(200, R"({"id":"abc_123","z":[{"y":1,"b":null}],"a":{"d":2,"c":"x"}})")}}}),
      "Bearer " + w.key);
  ASSERT_EQ(*w.h.call("cloud_video_key", {{"key", w.key + "\t"}}), true);
  auto a = args("  a \"fox\"\n", 8, "ltx-2-5-pro", "720x1280");
  a["project"] = "Reel 1";
  a["image"] = nullptr;
  const auto answer = w.h.call("cloud_generate_video", a);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"filename":"Zorv_LTX_abc_123.mp4","subfolder":"projects/Reel_1","type":"output"})");
  EXPECT_EQ(*read_file_bytes(w.output() / "projects/Reel_1/Zorv_LTX_abc_123.mp4"), kMp4);
  EXPECT_EQ(*read_file_bytes(record_of(w, "abc_123")),
            "{\n  \"a\": {\n    \"c\": \"x\",\n    \"d\": 2\n  },\n  \"id\": \"abc_123\",\n"
            "  \"video_url\": \"" +
                kClipUrl + "\",\n  \"z\": [\n    {\n      \"b\": null,\n      \"y\": 1\n    }\n  ]\n}");

  const auto r = standin.requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0]["method"], "POST");
  EXPECT_EQ(r[0]["path"], "/v2/text-to-video");
  EXPECT_EQ(r[0]["host"], "api.ltx.video");
  EXPECT_EQ(r[0]["body"],
            R"({"duration":8,"fps":24,"model":"ltx-2-5-pro","prompt":"  a \"fox\"\n","resolution":"720x1280"})");
  EXPECT_EQ(logged_header(r[0], "content-type"), "application/json");
  for (int i : {0, 1, 2}) EXPECT_EQ(logged_header(r[i], "authorization"), "<expected>") << i;
  for (int i : {1, 2}) {
    EXPECT_EQ(r[i]["method"], "GET");
    EXPECT_EQ(r[i]["path"], "/v2/text-to-video/abc_123");
    EXPECT_EQ(r[i]["host"], "api.ltx.video");
  }
  EXPECT_EQ(r[3]["method"], "GET");
  EXPECT_EQ(r[3]["host"], "storage.googleapis.com");
  EXPECT_EQ(r[3]["path"], "/ltx-out/abc_123.mp4");
  // The clip comes from a storage host, not the service the key belongs to, so the key must not go
  // with that request.
  EXPECT_EQ(logged_header(r[3], "authorization"), std::nullopt);
  EXPECT_THAT(w.key_on_disk(), testing::IsEmpty());
}

// An image changes the route for the submission and for the polls alike: a job made under
// image-to-video is asked for there too. The first poll already says completed, so there are three
// requests.
TEST(CloudVideo, AStartImageSelectsImageToVideoAndGoesUnchangedIntoTheBody) {
  CloudWorld w;
  const std::string small = "data:image/webp;base64,UklGRg==";
  std::string at_limit = "data:image/jpeg;base64,";
  at_limit.resize(cloud::kMaxSourceImageBytes, '/');
  for (const auto& image : {small, at_limit}) {
    CloudStandin standin({{"routes",
                           {{"POST /v2/image-to-video", {reply(200, R"({"id":"i-9"})")}},
                            {"GET /v2/image-to-video/i-9", {completed("https://media.ltx.studio/i-9.mp4")}},
                            {"GET /i-9.mp4", {clip_reply(kMp4)}}}}},
                         "Bearer " + w.key);
    w.h.state.cloud_keys[CloudService::Video].key = w.key;
    auto a = args("p");
    a["image"] = image;
    const auto answer = w.h.call("cloud_generate_video", a);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ((*answer)["filename"], "Zorv_LTX_i-9.mp4");
    const auto r = standin.requests();
    ASSERT_EQ(r.size(), 3u);
    const std::string body = R"({"duration":6,"fps":24,"image_uri":")" + image +
                             R"(","model":"ltx-2-5-fast","prompt":"p","resolution":"1280x720"})";
    // For the image at the size limit the body is compared by its length alone, which the log
    // gives in body_len.
    if (image == small)
      EXPECT_EQ(r[0]["body"], body);
    else
      EXPECT_EQ(r[0]["body_len"], body.size());
    EXPECT_EQ(r[1]["path"], "/v2/image-to-video/i-9");
    EXPECT_EQ(r[2]["host"], "media.ltx.studio");
  }
}

// A dropped connection leaves open whether the job was taken, so the message warns before a second
// try. An answer cut short counts as a network failure, while a whole answer of the wrong shape is
// unreadable. The identifier becomes part of the record's file name and of the status path, so
// slashes, dots and spaces in it are refused before anything is written.
TEST(CloudVideo, SubmissionFailuresSendOneRequestAndWriteNoRecord) {
  const struct {
    nlohmann::json reply;
    std::string error;
  } cases[] = {
      {{{"drop", true}},
       "network: Cloud submission connection failed. Check the provider console before resubmitting; a job may still "
       "have "
       "been billed."},
      {reply(402, R"({"error":"no credits"})"), "refused: LTX returned HTTP 402. Check credits and access."},
      {reply(200, "<html>"), "engine_unreadable: Invalid LTX submission response"},
      {{{"status", 200}, {"body", R"({"id":"abc_123"})"}, {"cut_after", 4}},
       "network: Invalid LTX submission response"},
      {reply(200, R"({"id":5})"), "engine_unreadable: LTX returned no job identifier"},
      {reply(200, R"(["abc_123"])"), "engine_unreadable: LTX returned no job identifier"},
      {reply(200, R"({"job":"abc_123"})"), "engine_unreadable: LTX returned no job identifier"},
      {reply(200, R"({"id":"../abc"})"), "engine_unreadable: Invalid provider job identifier"},
      {reply(200, R"({"id":"abc.json"})"), "engine_unreadable: Invalid provider job identifier"},
      {reply(200, R"({"id":"abc 123"})"), "engine_unreadable: Invalid provider job identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    CloudWorld w;
    // One request for each case: not even the dropped connection leads to a second, possibly
    // billed, submission.
    EXPECT_EQ(run_job(w, {{kSubmit, {c.reply}}}), std::pair(c.error, size_t{1}));
    EXPECT_FALSE(has_job_record(w));
  }
}

// Here the connection itself is refused, so the request cannot have reached the service. That
// certainty allows the message to rule out a bill, unlike the dropped connection in the test
// above.
TEST(CloudVideo, ASubmissionRefusedBeforeItWentOutSaysNoJobWasBilled) {
  CloudWorld w;
  test::UnreachableService unreachable;
  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  EXPECT_EQ(test::outcome(w.h.call("cloud_generate_video", args())),
            "network: Cloud submission connection failed before the request was sent, so no job was billed. Check the "
            "network.");
}

// A status that is no text, or an answer that is no object, tells nothing about the job, so
// polling goes on; 503 is treated the same way. "failed", 401 and 403 end it at once. The counts
// include the submission: three polls give 4, two give 3, one gives 2.
TEST(CloudVideo, OnlyADefiniteAnswerEndsThePolling) {
  const struct {
    nlohmann::json replies;
    std::string error;
    size_t requests;
  } cases[] = {
      {{reply(200, R"({"status":7})"), reply(200, "[]"), reply(200, R"({"status":"failed"})")},
       "refused: LTX job abc_123 failed. See your provider console.",
       4},
      {{reply(503, "busy"), reply(200, R"({"status":"failed"})")},
       "refused: LTX job abc_123 failed. See your provider console.",
       3},
      {{reply(401, "key revoked")}, "refused: Cannot check LTX job abc_123: HTTP 401", 2},
      {{reply(403, "forbidden")}, "refused: Cannot check LTX job abc_123: HTTP 403", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replies.dump());
    CloudWorld w;
    EXPECT_EQ(run_job(w, {{kStatus, c.replies}}), std::pair(c.error, c.requests));
    EXPECT_TRUE(fs::exists(record_of(w, "abc_123")));  // kept after every failure past the submission
  }
}

// Shared by the tests below, so each run that reads it has to clear it first.
std::vector<long long> pauses;
void record_pause(std::chrono::milliseconds pause) { pauses.push_back(pause.count()); }

// The real 5-second interval, with the pauses recorded instead of waited.
void record_real_pauses() {
  pauses.clear();
  cloud::testing::set_poll_interval(std::chrono::seconds(5));
  cloud::testing::set_pause(&record_pause);
}

const std::string kSaved =
    "ok: " + nlohmann::json({{"filename", "Zorv_LTX_abc_123.mp4"}, {"subfolder", ""}, {"type", "output"}}).dump();

TEST(CloudVideo, PassingPollFaultsAreWaitedOutWithGrowingPauses) {
  // The first pause comes before the first poll. Three faults then double it to 10, 20 and 40
  // seconds, and the good answer "running" sets it back to 5, making five pauses for five polls.
  const std::vector<long long> growing = {5000, 10000, 20000, 40000, 5000};
  const struct {
    nlohmann::json fault;
    std::vector<long long> pauses;
  } cases[] = {
      {{{"drop", true}}, growing},
      {{{"status", 200}, {"body", R"({"status":"running"})"}, {"cut_after", 5}}, growing},
      {reply(503, "busy"), growing},
      {reply(502, "<html>bad gateway</html>"), growing},
      {reply(404, "not listed yet"), growing},
      {reply(200, "<!doctype html><title>Sign in to the hotel network</title>"), growing},
      {{{"status", 429}, {"headers", {{"Retry-After", "30"}}}, {"body", "slow down"}},
       {5000, 30000, 30000, 40000, 5000}},
      {{{"status", 429}, {"headers", {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}}}, growing},  // a past date
  };
  // With "Retry-After: 30" the longer of the two waits is taken: 30 instead of 10, 30 instead of
  // 20, but 40 after the third fault because the pause's own growth has passed the wish of the
  // server. A date already past asks for no extra wait, so the plain growth remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    CloudWorld w;
    record_real_pauses();
    const auto running = reply(200, R"({"status":"running"})");
    EXPECT_EQ(run_job(w, {{kStatus, {c.fault, c.fault, c.fault, running, completed(kClipUrl)}}}),
              std::pair(kSaved, size_t{1 + 5 + 1}));  // the paid submission once
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_EQ(*read_file_bytes(w.output() / "Zorv_LTX_abc_123.mp4"), kMp4);
  }
}

// The pauses add up to the 15 minutes exactly. Growth stops at 60 seconds: after 5 + 10 + 20 + 40
// = 75 seconds, the remaining 825 are filled with pauses no longer than that. A server's own wish
// may exceed 60: with 600 seconds asked, the pauses are 5, 600 and then the 295 that are left.
TEST(CloudVideo, FaultsUntilTheTimeLimitSayWhatHappened) {
  const struct {
    nlohmann::json fault;
    std::string what;
    long long longest_pause;
  } cases[] = {
      {reply(503, "busy"), "HTTP 503", 60000},
      {{{"drop", true}}, "no connection", 60000},
      {reply(200, "<html>"), "an answer that was no JSON", 60000},
      {{{"status", 429}, {"headers", {{"Retry-After", "600"}}}}, "HTTP 429", 600000},  // cut to the time left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    CloudWorld w;
    record_real_pauses();
    const auto [text, requests] = run_job(w, {{kStatus, {c.fault}}});
    // Takes off the submission, the one request that is not a poll.
    const size_t polls = requests - 1;
    EXPECT_EQ(text, "timed_out: Could not check LTX job abc_123 within its 15 minutes: the last " +
                        std::to_string(polls) + " status requests failed (" + c.what +
                        "). It may still be running; check the provider console. No new job was submitted.");
    EXPECT_EQ(pauses.size(), polls);
    EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), 0LL), 15 * 60 * 1000);
    EXPECT_EQ(*std::max_element(pauses.begin(), pauses.end()), c.longest_pause);
  }
}

TEST(CloudVideo, ADownloadThatFailsInPassingIsTriedAgainWithGrowingPauses) {
  CloudWorld w;
  pauses.clear();
  cloud::testing::set_pause(&record_pause);
  // One submission, two polls and three tries at the clip: a 500, a dropped connection, then the
  // clip itself. The job is not submitted again for a failed download.
  EXPECT_EQ(run_job(w, {{kClip, {reply(500, "oops"), {{"drop", true}}, clip_reply(kMp4)}}}),
            std::pair(kSaved, size_t{1 + 2 + 3}));
  // 1 ms before each poll (as set by the world), then 2 s, 4 s... before each repeat of the download.
  EXPECT_EQ(pauses, (std::vector<long long>{1, 1, 2000, 4000}));
}

// The status is compared by exact case, so "Completed" does not end the job and it counts as
// running. 180 polls at the real interval of 5 seconds make the 15 minutes named in the message;
// here the pauses do nothing, so the test is quick.
TEST(CloudVideo, AJobThatNeverFinishesIsAskedExactly180Times) {
  CloudWorld w;
  CloudStandin standin(job_scenario({{kStatus, {reply(200, R"({"status":"Completed"})")}}}), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  EXPECT_EQ(test::outcome(w.h.call("cloud_generate_video", args())), kRunningTooLong);
  const auto r = standin.requests();
  ASSERT_EQ(r.size(), 1u + 180u);
  for (size_t i = 1; i < r.size(); ++i) ASSERT_EQ(r[i]["path"], "/v2/text-to-video/abc_123");
  EXPECT_EQ(cloud::kMaxStatusPolls, 180);
}

TEST(CloudVideo, TheClipIsOnlyFetchedFromRecognizedStorageHosts) {
  const std::string unrecognized =
      "untrusted: LTX job abc_123 completed. Download its video from the provider console; the storage host is not "
      "recognized.";
  const struct {
    nlohmann::json status;
    std::string error;
  } cases[] = {
      {reply(200, R"({"status":"completed"})"), "engine_unreadable: LTX completed without a video URL"},
      {completed(7), "engine_unreadable: LTX completed without a video URL"},
      {completed("not a url"), "engine_unreadable: Invalid video download URL"},
      {completed("/ltx-out/abc_123.mp4"), "engine_unreadable: Invalid video download URL"},
      {completed("http://storage.googleapis.com/ltx-out/abc_123.mp4"), unrecognized},
      {completed("https://evilstorage.googleapis.com/abc_123.mp4"), unrecognized},
      {completed("https://ltx.video/abc_123.mp4"), unrecognized},
      {completed("https://cdn.ltx.video.example.com/abc_123.mp4"), unrecognized},
      {completed("https://storage.googleapis.com@example.com/abc_123.mp4"), unrecognized},
      {completed("ftp://storage.googleapis.com/abc_123.mp4"), unrecognized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status.dump());
    CloudWorld w;
    EXPECT_EQ(run_job(w, {{kStatus, {c.status}}}), std::pair(c.error, size_t{2}));
  }
  // The storage name passes alone or below a bucket, while ltx.video and ltx.studio need a name in
  // front. A trailing dot is not accepted.
  for (const char* host :
       {"storage.googleapis.com", "bucket.storage.googleapis.com", "cdn.ltx.video", "a.b.ltx.studio"})
    EXPECT_TRUE(cloud::is_recognized_storage_host(host)) << host;
  for (const char* host :
       {"googleapis.com", "ltx.studio", "xltx.video", "ltx.video.", "", "storage.googleapis.com.evil"})
    EXPECT_FALSE(cloud::is_recognized_storage_host(host)) << host;
  // Upper case in the host is no obstacle once the address goes through checked_download_url.
  EXPECT_TRUE(cloud::checked_download_url("https://CDN.LTX.Video/a.mp4", "x").ok());
}

// The clip's address, kept in the job record for every failure once the job finished.
std::string still_on_service(const CloudWorld& w) {
  return " The clip is still on the service; its address is kept in " + record_of(w, "abc_123").string() + ".";
}

void expect_address_recorded(const CloudWorld& w) {
  const auto record = nlohmann::json::parse(*read_file_bytes(record_of(w, "abc_123")));
  EXPECT_EQ(record["video_url"], kClipUrl);
  EXPECT_EQ(record["id"], "abc_123");
}

// Three requests come before the download, so 4 means one try and 7 means four. A dropped or cut
// connection and a 502 may pass and are tried again; a 404 or a body that is no video is final.
// The 11-byte clip ends one byte before the end of "ftypisom".
TEST(CloudVideo, DownloadFailuresSaveNothingAndKeepTheClipsAddress) {
  const struct {
    nlohmann::json clip;
    std::string error;
    size_t requests;
  } cases[] = {
      {{{"drop", true}}, "network: Cannot download LTX job abc_123.", 7},
      {reply(404, "gone"), "refused: Cannot download completed LTX job abc_123.", 4},
      {reply(502, "bad gateway"), "refused: Cannot download completed LTX job abc_123.", 7},
      {{{"status", 200}, {"body_b64", encode_base64(kMp4)}, {"cut_after", 12}},
       "network: Cloud video download was interrupted.",
       7},
      {reply(200, "<!doctype html><html>sign in</html>"),
       "engine_unreadable: Cloud returned an unexpected video format.", 4},
      {clip_reply(kMp4.substr(0, 11)), "engine_unreadable: Cloud returned an unexpected video format.", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip.dump());
    CloudWorld w;
    EXPECT_EQ(run_job(w, {{kClip, {c.clip}}}), std::pair(c.error + still_on_service(w), c.requests));
    // Even the output folder is absent, so a failed download leaves nothing for the Library to
    // list.
    EXPECT_FALSE(fs::exists(w.output()));
    expect_address_recorded(w);
  }
}

TEST(CloudVideo, AFullDiskLeavesNoPartOfTheClip) {
  CloudWorld w;
  // 65,536 bytes and the short head are far above the 4,096-byte limit set below. With SIGXFSZ
  // ignored, a write past that limit returns an error instead of ending the test program.
  const std::string big_clip = kMp4 + std::string(64 * 1024, 'm');
  fs::create_directories(w.output());
  w.dir.write("product/backend/ComfyUI/output/Zorv_LTX_abc_123.mp4", "an earlier clip of the job");
  // A file size limit fails the write part-way, as a full disk does; the record is smaller than it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  CloudStandin standin(job_scenario({{kClip, {clip_reply(big_clip)}}}), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  // Only the soft limit drops. The hard one keeps its value, so the old limit can be put back
  // without special rights, and that is done right after the call, before any check can end the
  // test.
  const rlimit small{.rlim_cur = 4096, .rlim_max = old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto text = test::outcome(w.h.call("cloud_generate_video", args()));
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(text, "too_large: The clip of LTX job abc_123 could not be saved: " +
                      path_text(w.output() / "Zorv_LTX_abc_123.mp4") + " is too large." + still_on_service(w));
  // The earlier clip is intact and is the sole entry in the folder, so the failed save neither
  // touched it nor left a partial file next to it.
  EXPECT_EQ(*read_file_bytes(w.output() / "Zorv_LTX_abc_123.mp4"), "an earlier clip of the job");
  EXPECT_EQ(std::distance(fs::directory_iterator(w.output()), fs::directory_iterator()), 1);
  expect_address_recorded(w);
}

// With the data folder as backend, clips go to "output" directly below it. A finished clip
// replaces the file of the same name, in contrast to the failed save above, which keeps the old
// one.
TEST(CloudVideo, SavesIntoTheEngineOutputFolderOfADataFolderBackendAndReplacesAnEarlierClip) {
  CloudWorld w(/*comfy_backend=*/false);
  w.dir.write("data/output/Zorv_LTX_abc_123.mp4", "an older clip of the same job");
  CloudStandin standin(job_scenario(), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Video].key = w.key;
  const auto answer = w.h.call("cloud_generate_video", args());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["subfolder"], "");
  EXPECT_EQ(*read_file_bytes(w.data / "output/Zorv_LTX_abc_123.mp4"), kMp4);
}

}  // namespace
}  // namespace zorv
