/*
 * Fetches files over https from a local TLS server and checks the bytes on disk, the progress
 * events and the exact failure sentences. The first tests cover the helpers for partial paths,
 * throttling, size texts and digests, which need no server. The others go through the fixture's
 * get, which builds a request and hands it to download_verified. A transfer writes to a partial
 * file beside the destination, and the destination must appear only when everything has succeeded.
 * What happens to the partial file depends on the failure: a digest mismatch removes it, a broken
 * connection leaves it.
 */
#include "setup/downloader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "net/test_routing.hpp"
#include "setup/disk_space.hpp"
#include "setup/setup_progress.hpp"
#include "setup/sha256.hpp"
#include "support/invoke.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_standin.hpp"
#include "small_disk.hpp"
#include "tar_fixture.hpp"
#include "testing/recording_app.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMiB = 1024 * 1024;

// Keeps the payloads in the order they were sent and drops events of other names.
std::vector<nlohmann::json> progress_events(const RecordingApp& app) {
  std::vector<nlohmann::json> out;
  for (const auto& e : app.events())
    if (e.name == kSetupProgressEvent) out.push_back(e.payload);
  return out;
}

TEST(DownloadPaths, PartialFileReplacesTheExtension) {
  // Only the last extension is exchanged, and a name without one gets .part added. Destinations
  // that differ just in their extension therefore share one partial file, which matters when two
  // downloads run at once.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/downloads/ffmpeg.archive", "/d/downloads/ffmpeg.part"},
      {"/d/downloads/runtime.part03", "/d/downloads/runtime.part"},
      {"/d/models/diffusion_models/model-a.safetensors", "/d/models/diffusion_models/model-a.part"},
      {"/d/models/x/model", "/d/models/x/model.part"},
  };
  for (const auto& [dest, partial] : cases) EXPECT_EQ(partial_path_for(dest), fs::path(partial)) << dest;
}

TEST(DownloadProgress, ReportsAfterMoreThanFourMebibytesOrHalfASecond) {
  using namespace std::chrono_literals;
  // The throttle is handed the time with each call, so the test invents its own clock and never
  // sleeps.
  const auto start = DownloadProgressThrottle::Clock::time_point{};
  {
    DownloadProgressThrottle throttle(start);
    std::vector<int> reported_after;
    // All ten chunks fall within 100 ms, so the half-second rule cannot fire and the byte count
    // alone decides.
    for (int chunk = 1; chunk <= 10; ++chunk)
      if (throttle.add(kMiB, start + chunk * 10ms)) reported_after.push_back(chunk);
    EXPECT_EQ(reported_after, (std::vector<int>{5, 10}));  // after 4 and 9 the gap is exactly 4 MiB
    EXPECT_EQ(throttle.done(), 10 * kMiB);
  }
  {
    // A 3 MB file on a slow line: 64 KiB every 200 ms reports at 0.6 s, 1.2 s, 1.8 s...
    DownloadProgressThrottle throttle(start);
    std::vector<int> reported_after;
    // Ten chunks make 640 KiB, far below 4 MiB, so time alone decides. The wait is counted from
    // the last report and not on a fixed grid: after the report at 600 ms, chunk 5 at 1000 ms is
    // only 400 ms later and stays silent, and chunk 6 at 1200 ms reports.
    for (int chunk = 1; chunk <= 10; ++chunk)
      if (throttle.add(64 * 1024, start + chunk * 200ms)) reported_after.push_back(chunk);
    EXPECT_EQ(reported_after, (std::vector<int>{3, 6, 9}));
  }
  DownloadProgressThrottle throttle(start);
  EXPECT_FALSE(throttle.add(0, start + 2s));  // no new bytes, nothing to report
}

TEST(DiskSpace, SizesAreWrittenInTheUnitAUserReads) {
  // Units step by a thousand, so 4 MiB reads as 4.2 MB. The unit is chosen after rounding: 999'500
  // would round to 1000 KB and becomes 1.0 MB instead, and 999'950'000 would round to 1000.0 MB
  // and becomes 1.0 GB.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {19, "19 bytes"},      {340'000, "340 KB"},       {999'499, "999 KB"},     {999'500, "1.0 MB"},
      {4'194'304, "4.2 MB"}, {999'949'999, "999.9 MB"}, {999'950'000, "1.0 GB"}, {7'751'105'712, "7.8 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decimal_size_text(bytes), text) << bytes;
}

TEST(Sha256, HashesFilesAndComparesIgnoringCase) {
  test::TempDir tmp;
  auto digest = sha256_of_file(tmp.write("abc", "abc"));
  ASSERT_TRUE(digest.ok());
  // The widely published SHA-256 test value for the three letters abc, so the hash is checked
  // against something other than itself.
  EXPECT_EQ(*digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(digest_matches(*digest, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(digest_matches(*digest, ""));
  // A digest that lacks its first character must not match; the whole length is compared.
  EXPECT_FALSE(digest_matches(*digest, digest->substr(1)));
  auto missing = sha256_of_file(tmp / "missing");
  EXPECT_EQ(test::outcome(missing), "not_found: Could not hash the download.");
}

class Downloader : public ::testing::Test {
 protected:
  test::TempDir tmp;
  // Two host names on one server, so that a redirect can lead from one host to another without a
  // real network.
  test::TlsStandin server{{"models.test", "cdn.test"}};
  RecordingApp app;

  // A digest or token left out is passed on as absent. The stall time defaults to 60 s here,
  // longer than the request's own 30 s, so calls that do not test stalling get more patience.
  Result<void> get(const std::string& url, const fs::path& dest, std::optional<std::string> sha = std::nullopt,
                   std::optional<std::string> token = std::nullopt, long stall_seconds = 60) {
    // "model.bin" is the name shown in events and failure sentences. It is independent of the
    // destination, which is why every expected text uses it whatever the file is called.
    DownloadRequest r{app, url, dest, "model.bin", std::move(sha), std::move(token)};
    r.stall_seconds = stall_seconds;
    return download_verified(r);
  }
};

TEST_F(Downloader, StreamsIntoTheDestinationWithProgressEvents) {
  const std::string body(10 * kMiB, 'm');
  server.route("/big", {{{"body_file", server.body_file("big", body).string()}}});
  // Neither models nor models/sub exists yet, so the download has to create the folders.
  const auto dest = tmp / "models/sub/model.bin";
  ASSERT_TRUE(get("https://models.test/big", dest).ok());
  EXPECT_EQ(test::read_whole(dest), body);
  EXPECT_FALSE(fs::exists(partial_path_for(dest)));
  const auto events = progress_events(app);
  // At least past 4 MiB, past 8 MiB and the final one; a slow machine adds reports by time.
  ASSERT_GE(events.size(), 3u);
  uint64_t previous = 0;
  for (const auto& e : events) {
    EXPECT_EQ(e["stage"], "download");
    EXPECT_EQ(e["name"], "model.bin");
    EXPECT_EQ(e["total"], 10 * kMiB);
    const auto done = e["done"].get<uint64_t>();
    // The comparison is by value. A throttled report may already have carried the full size, and
    // the final event then repeats its count, so equality is allowed here while earlier events
    // must strictly grow.
    if (e == events.back()) {
      EXPECT_GE(done, previous);
    } else {
      EXPECT_GT(done, previous);
    }
    previous = done;
  }
  EXPECT_EQ(events.back()["done"], 10 * kMiB);
}

TEST_F(Downloader, SmallOrUnsizedBodiesSendOneFinalEvent) {
  server.route("/sized", {{{"body", "hello"}}});
  // Without a length the size of the body is unknown until it ends.
  server.route("/unsized", {{{"body", "hello"}, {"no_length", true}}});
  ASSERT_TRUE(get("https://models.test/sized", tmp / "a.bin").ok());
  ASSERT_TRUE(get("https://models.test/unsized", tmp / "b.bin").ok());
  const auto events = progress_events(app);
  // Five bytes are far below the throttle's byte limit, so each download is expected to send only
  // its closing event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (nlohmann::json{{"stage", "download"}, {"name", "model.bin"}, {"done", 5}, {"total", 5}}));
  // A total of 0 stands for a size the server did not announce.
  EXPECT_EQ(events[1], (nlohmann::json{{"stage", "download"}, {"name", "model.bin"}, {"done", 5}, {"total", 0}}));
  EXPECT_EQ(test::read_whole(tmp / "b.bin"), "hello");
}

TEST_F(Downloader, ASmallFileOnASlowLineReportsAsItComes) {
  // 256 KiB in chunks of 16 KiB makes 16 chunks, and at 200 ms each the transfer takes about three
  // seconds. The byte limit of 4 MiB is never reached, so the reports come from the time rule.
  const std::string body(256 * 1024, 's');
  server.route("/slow",
               {{{"body_file", server.body_file("slow", body).string()}, {"chunk", 16384}, {"delay_ms", 200}}});
  ASSERT_TRUE(get("https://models.test/slow", tmp / "slow.bin").ok());
  const auto events = progress_events(app);
  ASSERT_GE(events.size(), 3u);  // about one every half second of the three, and the final one
  // The first report has to come while data is still missing; a single event at the end would not
  // pass.
  EXPECT_LT(events.front()["done"], body.size());
  EXPECT_EQ(events.front()["total"], body.size());
}

TEST_F(Downloader, VerifiesTheDigestAndDiscardsAMismatch) {
  server.route("/f", {{{"body", "abc"}}});
  // The digest of "abc" in capitals, so the check made after a download must ignore case too.
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  ASSERT_TRUE(get("https://models.test/f", tmp / "ok.bin", upper).ok());
  // The verify event follows the last download event, so it is the latest one once the call
  // returns.
  EXPECT_EQ(progress_events(app).back()["stage"], "verify");
  for (const std::string& wrong : {std::string(64, '0'), std::string()}) {
    auto r = get("https://models.test/f", tmp / "bad.bin", wrong);
    EXPECT_EQ(test::outcome(r), "untrusted: Checksum mismatch for model.bin; the download was discarded.");
    EXPECT_FALSE(fs::exists(tmp / "bad.bin"));
    // A mismatch also removes the partial file, since its bytes are known to be wrong.
    EXPECT_FALSE(fs::exists(tmp / "bad.part"));
  }
}

TEST_F(Downloader, RefusesAnythingButHttpsBeforeTouchingTheDisk) {
  server.route("/to-http", {{{"status", 302}, {"location", "http://models.test/f"}}});
  server.route("/f", {{{"body", "abc"}}});
  // The scheme is compared exactly as written, so even HTTPS in capitals is refused.
  for (const std::string url : {"http://models.test/f", "HTTPS://models.test/f", "ftp://models.test/f"}) {
    auto r = get(url, tmp / "never/x.bin");
    EXPECT_EQ(test::outcome(r), "unsupported: Downloads must use https.") << url;
  }
  // The parent folder was not created either, which shows that the address is checked before any
  // folder is made.
  EXPECT_FALSE(fs::exists(tmp / "never"));
  auto r = get("https://models.test/to-http", tmp / "x.bin");
  EXPECT_EQ(test::outcome(r), "unsupported: Downloads must use https.");
  EXPECT_FALSE(fs::exists(tmp / "x.part"));
  // /f is the target of the redirect as well as of the refused direct addresses. No recorded
  // request may name it, so the redirect has to be refused before it is followed.
  for (const auto& req : server.requests()) EXPECT_NE(req["path"], "/f");
}

TEST_F(Downloader, AnswersStatusFailuresWithoutCreatingAFile) {
  const std::vector<std::pair<int, std::string>> cases = {
      {401, "refused: HTTP 401: this file needs a Hugging Face token and an accepted licence."},
      {403, "refused: HTTP 403: this file needs a Hugging Face token and an accepted licence."},
      {404, "not_found: HTTP 404 from the server."},
      {500, "refused: HTTP 500 from the server."},
  };
  // left.part is the partial path of left.bin. It keeps its text only if the status is judged
  // before the partial file is opened for writing.
  tmp.write("left.part", "earlier attempt");
  for (const auto& [status, text] : cases) {
    // Each round registers the same path again with the next status.
    server.route("/s", {{{"status", status}, {"body", "<html>nope</html>"}}});
    auto r = get("https://models.test/s", tmp / "left.bin");
    EXPECT_EQ(test::outcome(r), text);
  }
  EXPECT_EQ(test::read_whole(tmp / "left.part"), "earlier attempt");
  EXPECT_FALSE(fs::exists(tmp / "left.bin"));
}

TEST_F(Downloader, SendsTheTokenToTheFirstHostOnly) {
  // Routes written with a host answer for that host alone, which keeps the two sides of the
  // redirect apart. The redirect has a body of its own, and that body must not end up in the
  // downloaded file.
  server.route("models.test/gated",
               {{{"status", 302}, {"location", "https://cdn.test/blob"}, {"body", "<a>moved</a>"}}});
  server.route("cdn.test/blob", {{{"body", "weights"}}});
  server.route("models.test/open", {{{"body", "weights"}}});
  ASSERT_TRUE(get("https://models.test/gated", tmp / "g.bin", std::nullopt, "hf_secret").ok());
  ASSERT_TRUE(get("https://models.test/open", tmp / "o.bin", std::nullopt, "").ok());
  const auto reqs = server.requests();
  // The three requests are the gated address, the redirect's target and the open address, in that
  // order.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0]["headers"].value("authorization", ""), "Bearer hf_secret");
  EXPECT_EQ(reqs[1]["host"], "cdn.test");
  // The header must be dropped when the redirect changes host, or the token would reach a server
  // it was not meant for.
  EXPECT_FALSE(reqs[1]["headers"].contains("authorization"));
  EXPECT_FALSE(reqs[2]["headers"].contains("authorization"));
  EXPECT_EQ(test::read_whole(tmp / "g.bin"), "weights");
}

TEST_F(Downloader, AnInterruptedDownloadLeavesThePartialAndTheNextOneStartsOver) {
  const std::string body(3 * kMiB, 'q');
  const auto file = server.body_file("q", body).string();
  // Two answers for one path are used in turn: the first request is cut off after 1 MiB, the
  // second gets the whole file.
  server.route("/q", {{{"body_file", file}, {"drop_after", kMiB}}, {{"body_file", file}}});
  const auto dest = tmp / "q.safetensors";
  auto first = get("https://models.test/q", dest);
  EXPECT_EQ(test::outcome(first),
            "network: The download of model.bin was cut off before its end. Press again to retry.");
  EXPECT_FALSE(fs::exists(dest));
  // Exactly what arrived stays in the partial file.
  EXPECT_EQ(fs::file_size(partial_path_for(dest)), kMiB);
  // The digest of the whole body proves the fresh start: 3 MiB appended to the 1 MiB left over
  // would make 4 MiB and fail the check.
  ASSERT_TRUE(get("https://models.test/q", dest, *sha256_of_file(server.body_file("q2", body))).ok());
  EXPECT_EQ(test::read_whole(dest), body);
  EXPECT_FALSE(fs::exists(partial_path_for(dest)));
}

TEST_F(Downloader, AStalledOrTricklingTransferFailsInsteadOfHanging) {
  const std::string body(50000, 's');
  server.route("/stall", {{{"body", body}, {"stall_after", 1000}}});
  // Two bytes a second: never quiet, never arriving either.
  server.route("/trickle", {{{"body", body}, {"chunk", 2}, {"delay_ms", 1000}}});
  // One server falls silent after 1000 bytes. The other would need 25,000 seconds for its 50,000
  // bytes, so a limit that only watches for silence would never end it; the rate of arrival has to
  // count.
  for (const std::string path : {"/stall", "/trickle"}) {
    auto r = get("https://models.test" + path, tmp / "s.bin", std::nullopt, std::nullopt, 2);
    EXPECT_EQ(test::outcome(r),
              "timed_out: The download of model.bin stalled: almost no data arrived for 2 s. Press again to retry.")
        << path;
    EXPECT_FALSE(fs::exists(tmp / "s.bin")) << path;
  }
}

TEST_F(Downloader, TheStallTimeIsThirtySecondsUnlessATestShortensIt) {
  // Read once per process; ctest runs each test in a process of its own, and the test setting is unset.
  EXPECT_EQ(download_stall_seconds(), 30);
  // A request that sets no stall time takes the same 30 s by default.
  EXPECT_EQ(DownloadRequest({app, "", "", ""}).stall_seconds, 30);
}

TEST_F(Downloader, ABodyTheDiskCannotHoldIsRefusedBeforeItIsWritten) {
  const test::SmallDisk disk(tmp / "disk", 1 << 20);
  if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
  // 2 MiB against a disk of 1 MiB, so the body cannot fit whichever way its length is learned.
  const auto file = server.body_file("big", std::string(2 << 20, 'b')).string();
  server.route("/sized", {{{"body_file", file}}});
  server.route("/unsized", {{{"body_file", file}, {"no_length", true}}});
  tmp.write("disk/big.part", "an earlier attempt's bytes count as free");
  auto sized = get("https://models.test/sized", tmp / "disk/big.bin");
  // Sizes are given in decimal units: 2 MiB is 2,097,152 bytes and reads as 2.1 MB, and 1 MiB
  // reads as 1.0 MB. The partial file's bytes count as free because a new download would overwrite
  // them.
  EXPECT_EQ(test::outcome(sized),
            "no_space: model.bin needs 2.1 MB; 1.0 MB is free in " + (tmp / "disk").string() + ".");
  // The refusal comes before the partial file is opened, so the earlier bytes are still there.
  EXPECT_EQ(test::read_whole(tmp / "disk/big.part"), "an earlier attempt's bytes count as free");
  // Without a length the disk fills up as it comes, and the failure says so.
  auto unsized = get("https://models.test/unsized", tmp / "disk/big.bin");
  EXPECT_EQ(test::outcome(unsized),
            "no_space: The disk is full: model.bin does not fit in " + (tmp / "disk").string() + ".");
  EXPECT_FALSE(fs::exists(tmp / "disk/big.bin"));
}

TEST_F(Downloader, ConnectionFailuresAreNamedAsSuch) {
  server.route("/f", {{{"body", "abc"}}});
  // The address redirects to itself, so only a limit on the number of redirects ends the request.
  server.route("/loop", {{{"status", 302}, {"location", "https://models.test/loop"}}});
  auto loop = get("https://models.test/loop", tmp / "c.bin");
  EXPECT_EQ(test::outcome(loop), "link_loop: Connection failed for model.bin: the server redirects too many times.");
  // Reads as host, port, then the address and port to connect to instead. It leads models.test to
  // the local server, while the first case below leads it to port 1 on the same machine, where a
  // refused connection is expected.
  const std::string stand_in = "models.test:443:127.0.0.1:" + std::to_string(server.port());
  const std::vector<std::pair<net::testing::Routing, std::string>> cases = {
      {{"", {"models.test:443:127.0.0.1:1"}},
       "network: Connection failed for model.bin: the server could not be reached."},
      {{"", {stand_in}},
       "untrusted: Connection failed for model.bin: the server is not trusted (its certificate failed the check)."},
  };
  for (const auto& [routing, text] : cases) {
    // Replaces the routing under which the local server is reached and accepted. The redirect loop
    // needs that routing, so it has to run before these cases.
    net::testing::set_routing(routing);
    auto r = get("https://models.test/f", tmp / "c.bin");
    EXPECT_EQ(test::outcome(r), text);
    EXPECT_FALSE(fs::exists(tmp / "c.bin"));
  }
}

TEST_F(Downloader, TwoDownloadsThroughOnePartialFileNeverInterleave) {
  // "a.safetensors" and "a.bin" share "a.part"; slow bodies make the two overlap in time.
  const std::string one(2 * kMiB, '1'), two(2 * kMiB, '2');
  // 2 MiB in chunks of 64 KiB is 32 chunks, and at 5 ms each the body takes at least about 160 ms,
  // long enough for the other thread to start.
  server.route("/one", {{{"body_file", server.body_file("one", one).string()}, {"chunk", 65536}, {"delay_ms", 5}}});
  server.route("/two", {{{"body_file", server.body_file("two", two).string()}, {"chunk", 65536}, {"delay_ms", 5}}});
  // Both results start as failures, so one that is never assigned cannot pass for a success.
  Result<void> r1 = fail(FailureKind::other, "", "not run"), r2 = r1;
  std::thread t1(
      [&] { r1 = get("https://models.test/one", tmp / "a.safetensors", *sha256_of_file(tmp.write("h1", one))); });
  std::thread t2([&] { r2 = get("https://models.test/two", tmp / "a.bin", *sha256_of_file(tmp.write("h2", two))); });
  // The threads write r1 and r2 by reference, so both must be joined before either result is read.
  t1.join();
  t2.join();
  // Each download is checked against the digest of its own body. If the two mixed their bytes in
  // a.part, at least one would fail here.
  ASSERT_TRUE(r1.ok()) << r1.error();
  ASSERT_TRUE(r2.ok()) << r2.error();
  EXPECT_EQ(test::read_whole(tmp / "a.safetensors"), one);
  EXPECT_EQ(test::read_whole(tmp / "a.bin"), two);
}

}  // namespace
}  // namespace zorv
