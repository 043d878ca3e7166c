/*
 * Installs the Python runtime, ffmpeg and model files from a local TLS server into a temporary
 * data folder, mostly through the same named commands the app calls. The fixture publishes
 * archives, manifests and checksum files; a pack must be served first, because its digest goes
 * into the manifest or checksum file that announces it. An installation downloads, verifies,
 * unpacks into a temporary folder and only then takes its final place. The tests follow that path
 * through the events, the files left on disk and the number of requests the server saw. Failure
 * cases check that an installed runtime stays untouched and that nothing half finished looks
 * installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "setup/ffmpeg_install.hpp"
#include "setup/model_download.hpp"
#include "setup/runtime_install.hpp"
#include "setup/runtime_manifest.hpp"
#include "setup/setup_progress.hpp"
#include "setup/sha256.hpp"
#include "setup_world.hpp"
#include "shell/locators.hpp"
#include "support/tls_standin.hpp"
#include "small_disk.hpp"
#include "tar_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::TarEntry;

const std::string kManifestUrl = "https://updates.test/manifest.json";
const std::string kPackUrl = "https://updates.test/packs/runtime-linux.tar.gz";

std::string url_path(const std::string& url) {
  const auto host_start = url.find("://") + 3;
  return url.substr(url.find('/', host_start));
}
// Gives "updates.test" for the same address; a port, if written, would stay part of the result.
std::string url_host(const std::string& url) {
  const auto host_start = url.find("://") + 3;
  return url.substr(host_start, url.find('/', host_start) - host_start);
}

/** "stage name" per event, with runs of "download" events of one item folded into one. */
std::vector<std::string> stages(const RecordingApp& app) {
  std::vector<std::string> out;
  for (const auto& e : app.events()) {
    if (e.name != kSetupProgressEvent) continue;
    const std::string line = e.payload["stage"].get<std::string>() + " " + e.payload["name"].get<std::string>();
    // Only download lines are folded, as their number depends on timing. A verify, unpack or done
    // that came twice in a row would still be listed twice and fail the comparison.
    if (out.empty() || out.back() != line || e.payload["stage"] != "download") out.push_back(line);
  }
  return out;
}

// Joins a data folder, the command calls and a server, and offers helpers that publish what the
// installers fetch.
class Install : public ::testing::Test {
 protected:
  test::SetupWorld w;
  // The ffmpeg host comes from the program's own constant, so requests to the real download
  // address are answered here.
  test::TlsStandin server{{"updates.test", url_host(kFfmpegArchiveUrl), "models.test"}};

  /** Serves a file's bytes at an address; answers its digest. */
  std::string serve(const std::string& url, const std::string& bytes) {
    // The counter gives each body its own file, so serving an address again does not overwrite
    // bytes that an earlier route still uses.
    const auto file = server.body_file(std::to_string(served_++), bytes);
    // The pace is copied into the answer now, so changing pace_ later has no effect on what is
    // already served.
    nlohmann::json answer = pace_;
    answer["body_file"] = file.string();
    server.route(url_host(url) + url_path(url), nlohmann::json::array({answer}));
    return *sha256_of_file(file);
  }
  std::string serve_tar(const std::string& url, const std::vector<TarEntry>& entries) {
    // Uses the counter before serve raises it, so each archive gets a name of its own.
    const auto path = w.dir / ("pack" + std::to_string(served_) + ".tar.gz");
    test::write_tar_gz(path, entries);
    return serve(url, test::read_whole(path));
  }
  void serve_manifest(const nlohmann::json& runtime) {
    // "2.1" stands beside the runtime member, at the top level of the manifest, which is where the
    // installer reads the version it records.
    serve(kManifestUrl, nlohmann::json{{"version", "2.1"}, {kRuntimeManifestMember, runtime}}.dump());
  }
  std::string serve_runtime_pack(const std::string& python = "#!/bin/sh\necho new\n") {
    return serve_tar(kPackUrl, {TarEntry::file("bin/python3", python, 0755), TarEntry::file("lib/os.py", "")});
  }
  std::string serve_ffmpeg(const std::vector<TarEntry>& entries) {
    const std::string digest = serve_tar(kFfmpegArchiveUrl, entries);
    const std::string archive = fs::path(url_path(kFfmpegArchiveUrl)).filename().string();
    // The first line belongs to another file, so the installer must find its digest by archive
    // name and cannot simply take the first one. Each line is a digest, two spaces and a file
    // name.
    serve(kFfmpegDigestUrl, std::string(64, 'f') + "  other-build.zip\n" + digest + "  " + archive + "\n");
    return digest;
  }
  // Goes through the command, so reading the argument from JSON is covered as well.
  Answer setup_runtime() { return w.h.call("setup_runtime", {{"manifestUrl", kManifestUrl}}); }

  nlohmann::json pace_ = nlohmann::json::object();  // merged into every answer served

 private:
  int served_ = 0;
};

// The programs lie in bin under one folder named after the build. The installer has to find them
// there and put them directly into its own ffmpeg folder.
const std::vector<TarEntry> kFfmpegBuild = {
    TarEntry::dir("ffmpeg-master-latest-linux64-gpl"),
    TarEntry::file("ffmpeg-master-latest-linux64-gpl/bin/ffmpeg", "ffmpeg-binary", 0755),
    TarEntry::file("ffmpeg-master-latest-linux64-gpl/bin/ffprobe", "ffprobe-binary", 0755),
    TarEntry::file("ffmpeg-master-latest-linux64-gpl/LICENSE.txt", "GPL"),
};

TEST_F(Install, RuntimeFfmpegAndAModelEndToEnd) {
  // The pack is served while the manifest's content is being built, so its digest is ready when
  // the manifest goes out.
  serve_manifest({{"url", kPackUrl}, {"sha256", serve_runtime_pack()}});
  auto runtime = setup_runtime();
  ASSERT_TRUE(runtime.ok()) << runtime.error();
  EXPECT_EQ(*runtime, (w.data / "runtime").string());
  EXPECT_EQ(test::read_whole(w.data / "runtime" / kRuntimePython), "#!/bin/sh\necho new\n");
  // The ready file holds the manifest's version.
  EXPECT_EQ(test::read_whole(w.data / "runtime.ready"), "2.1");
  EXPECT_FALSE(fs::exists(w.data / "runtime.tmp"));
  // The archive is deleted once unpacked, so it does not go on taking up space.
  EXPECT_FALSE(fs::exists(w.data / "downloads/runtime.archive"));
  EXPECT_EQ((*w.h.call("setup_state"))["runtime"], true);

  serve_ffmpeg(kFfmpegBuild);
  auto ffmpeg = w.h.call("setup_ffmpeg");
  ASSERT_TRUE(ffmpeg.ok()) << ffmpeg.error();
  EXPECT_EQ(*ffmpeg, (w.data / "ffmpeg").string());
  EXPECT_EQ(test::read_whole(w.data / "ffmpeg/ffmpeg"), "ffmpeg-binary");
  EXPECT_EQ(test::read_whole(w.data / "ffmpeg/ffprobe"), "ffprobe-binary");
  // The mode stored in the archive has to survive until the final place, or ffprobe could not be
  // started.
  EXPECT_EQ(::access((w.data / "ffmpeg/ffprobe").c_str(), X_OK), 0);
  // The locator the rest of the app uses must find the new copy.
  EXPECT_EQ(ffmpeg_path(), (w.data / "ffmpeg/ffmpeg").string());
  EXPECT_FALSE(fs::exists(w.data / "ffmpeg.tmp"));

  const std::string model_url = "https://models.test/org/repo/resolve/main/model-a.safetensors";
  const std::string model_sha = serve(model_url, "weights");
  auto model = w.h.call("setup_model", {{"url", model_url},
                                        {"rel", "diffusion_models/model-a.safetensors"},
                                        {"sha256", model_sha},
                                        {"token", "hf_x"},
                                        {"bytes", 7}});
  ASSERT_TRUE(model.ok()) << model.error();
  EXPECT_EQ(*model, (w.data / "models/diffusion_models/model-a.safetensors").string());
  EXPECT_EQ(test::read_whole(w.data / "models/diffusion_models/model-a.safetensors"), "weights");

  // A model is a single file, so it goes from verify to done without an unpack step.
  EXPECT_EQ(stages(w.h.app),
            (std::vector<std::string>{"download Python runtime", "verify Python runtime", "unpack Python runtime",
                                      "done Python runtime", "download ffmpeg", "verify ffmpeg", "unpack ffmpeg",
                                      "done ffmpeg", "download model-a.safetensors", "verify model-a.safetensors",
                                      "done model-a.safetensors"}));

  // Installed things answer at once: nothing fetched, no event.
  const auto requests = server.requests().size();
  // Both counts are taken before the repeated calls, so any extra request or event shows up as a
  // difference.
  const auto events = w.h.app.events().size();
  EXPECT_EQ(*w.h.call("setup_ffmpeg"), (w.data / "ffmpeg").string());
  // No digest is passed this time; the file's presence with the announced 7 bytes is enough to
  // count as installed.
  EXPECT_EQ(
      *w.h.call("setup_model", {{"url", model_url}, {"rel", "diffusion_models/model-a.safetensors"}, {"bytes", 7}}),
      (w.data / "models/diffusion_models/model-a.safetensors").string());
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_EQ(w.h.app.events().size(), events);
}

TEST(RuntimeManifest, ReadsTheLinuxPackAndNamesWhatIsMissing) {
  // A pack under "runtime" is not for this platform and counts as no pack. "runtime_linux" set to
  // null counts as present, so the complaint is about its url. The url is judged before the
  // sha256, and a number in place of text is treated like a missing url.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"<html>Service unavailable</html>", "invalid_input: The manifest is not valid JSON."},
      {"[]", "not_found: The manifest has no runtime pack yet."},
      {R"({"runtime":{"url":"https://w/x.zip","sha256":"00"}})", "not_found: The manifest has no runtime pack yet."},
      {R"({"runtime_linux":null})", "invalid_input: The manifest runtime has no url."},
      {R"({"runtime_linux":{"url":5,"sha256":"00"}})", "invalid_input: The manifest runtime has no url."},
      {R"({"runtime_linux":{"url":"https://u/p.tgz"}})", "invalid_input: The manifest runtime has no sha256."},
  };
  for (const auto& [body, text] : refusals) EXPECT_EQ(test::outcome(parse_runtime_manifest(body)), text) << body;
  // Where the text stops being JSON is for the log, not the sentence.
  const auto broken = parse_runtime_manifest(R"({"runtime_linux":{"url" x}})");  // the x is the 25th byte
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "The manifest is not valid JSON.");
  // rfind with position 0 tests for a prefix. What follows it is the JSON library's own wording
  // and is left open.
  EXPECT_EQ(broken.failure().detail.rfind("not valid JSON (byte 25): ", 0), 0u) << broken.failure().detail;
  auto pack = parse_runtime_manifest(
      R"({"runtime_linux":{"url":"https://u/a/p.tgz","sha256":"AB","parts":"x","version":"9"}})");
  ASSERT_TRUE(pack.ok());
  EXPECT_EQ(pack->version, "0");  // only the top-level version counts
  EXPECT_FALSE(pack->parts);      // parts that are no array are ignored
  // The base is the pack's address without its last element; part names are added to it.
  EXPECT_EQ(runtime_parts_base(pack->url), "https://u/a");
  EXPECT_EQ(runtime_part_name("p.000"), "p.000");
  // Slashes of either kind are refused because a name must stay a single element below the base,
  // and a value that is not text is refused as well.
  for (const auto& bad : {nlohmann::json("a/b"), nlohmann::json("a\\b"), nlohmann::json(3)})
    EXPECT_FALSE(runtime_part_name(bad)) << bad;
}

TEST_F(Install, RefusingAnswersForTheManifestAndTheChecksumSayWhatHappened) {
  // Routes are keyed by host and path without the scheme.
  const auto host_path = [](const std::string& url) { return url_host(url) + url_path(url); };
  // One row per refusal: the address that answers badly, its answer, the command that runs into it
  // and the full sentence expected. The same kind of answer is worded by what was being fetched,
  // so a 404 for the manifest and one for the checksum file read differently. The last row serves
  // 17 MiB of spaces to pass the 16 MiB limit.
  const struct {
    std::string url;
    nlohmann::json answer;
    const char* command;
    std::string error;
  } cases[] = {
      {kManifestUrl,
       {{"status", 500}, {"body", "<html>Internal Server Error</html>"}},
       "setup_runtime",
       "refused: The update service failed (HTTP 500); try again later."},
      {kManifestUrl,
       {{"status", 404}, {"body", "<html>Not Found</html>"}},
       "setup_runtime",
       "not_found: The manifest is missing (HTTP 404)."},
      {kFfmpegDigestUrl,
       {{"status", 404}, {"body", "Not Found"}},
       "setup_ffmpeg",
       "not_found: The published ffmpeg checksum file is missing (HTTP 404)."},
      {kFfmpegDigestUrl,
       {{"status", 502}, {"body", "<html>Bad gateway</html>"}},
       "setup_ffmpeg",
       "refused: The ffmpeg download site failed (HTTP 502); try again later."},
      {kManifestUrl,
       {{"status", 302}, {"location", kManifestUrl}},
       "setup_runtime",
       "link_loop: The update service redirects too many times."},
      {kManifestUrl,
       {{"status", 302}, {"location", "http://updates.test/manifest.json"}},
       "setup_runtime",
       "unsupported: The update service redirected to an address that is not https."},
      {kManifestUrl,
       {{"body_file", server.body_file("huge", std::string(17 << 20, ' ')).string()}},
       "setup_runtime",
       "too_large: The manifest is larger than allowed (16 MiB)."},
  };
  for (const auto& c : cases) {
    server.route(host_path(c.url), nlohmann::json::array({c.answer}));
    // The runtime command needs the manifest's address as an argument, ffmpeg has its addresses
    // built in. Wrapping the name in std::string compares the text and not two pointers.
    auto r = c.command == std::string("setup_runtime") ? setup_runtime() : w.h.call(c.command);
    EXPECT_EQ(test::outcome(r), c.error);
    ASSERT_FALSE(r.ok());
    // The failure names the address that was first asked for, also when a redirect was what went
    // wrong.
    EXPECT_EQ(r.failure().item, c.url);
  }
  EXPECT_FALSE(fs::exists(w.data / "runtime"));
  EXPECT_FALSE(fs::exists(w.data / "ffmpeg/ffmpeg"));
}

TEST_F(Install, TheManifestAndThePackMustUseHttps) {
  // Refused before anything is sent.
  auto plain = w.h.call("setup_runtime", {{"manifestUrl", "http://updates.test/manifest.json"}});
  EXPECT_EQ(test::outcome(plain), "unsupported: Downloads must use https.");
  serve_manifest({{"url", "http://updates.test/packs/runtime-linux.tar.gz"}, {"sha256", std::string(64, '0')}});
  auto pack = setup_runtime();
  EXPECT_EQ(test::outcome(pack), "unsupported: Downloads must use https.");
  // The one request is for the manifest served over https. The pack's plain http address was
  // refused without being contacted.
  EXPECT_TRUE(server.requests().size() == 1u);
}

TEST_F(Install, ARuntimeInPartsIsJoinedAndVerified) {
  const auto whole = w.dir / "whole.tar.gz";
  test::write_tar_gz(whole, {TarEntry::file("bin/python3", "py", 0755)});
  const std::string bytes = test::read_whole(whole);
  // The two halves are not archives in themselves; only joined in the listed order do they give
  // the bytes the digest was made from.
  const size_t half = bytes.size() / 2;
  serve("https://updates.test/packs/rt.000", bytes.substr(0, half));
  serve("https://updates.test/packs/rt.001", bytes.substr(half));
  // The digest covers the joined archive, not the parts. Nothing is served at the pack's own
  // address: it only provides the folder in which rt.000 and rt.001 are found.
  serve_manifest({{"url", kPackUrl}, {"sha256", *sha256_of_file(whole)}, {"parts", {"rt.000", "rt.001"}}});
  auto r = setup_runtime();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(test::read_whole(w.data / "runtime" / kRuntimePython), "py");
  // Each part is reported with its number, then a single verify covers the joined archive.
  EXPECT_EQ(stages(w.h.app),
            (std::vector<std::string>{"download Python runtime 1/2", "download Python runtime 2/2",
                                      "verify Python runtime", "unpack Python runtime", "done Python runtime"}));
  // On disk the parts are named by position and not by the names in the manifest, and they are
  // removed after use.
  EXPECT_FALSE(fs::exists(w.data / "downloads/runtime.part00"));
  EXPECT_FALSE(fs::exists(w.data / "downloads/runtime.part01"));

  // The runtime is installed by now, yet the command reads the manifest again and judges it anew.
  serve_manifest({{"url", kPackUrl}, {"sha256", *sha256_of_file(whole)}, {"parts", {"rt.000", "x/rt.001"}}});
  auto bad_name = setup_runtime();
  EXPECT_EQ(test::outcome(bad_name), "invalid_input: Bad part name in the manifest.");

  // An empty list does not mean "no parts": nothing is joined, and the result cannot match the
  // digest. No fallback to the pack's own address takes place.
  serve_manifest({{"url", kPackUrl}, {"sha256", *sha256_of_file(whole)}, {"parts", nlohmann::json::array()}});
  auto empty = setup_runtime();
  EXPECT_EQ(test::outcome(empty), "untrusted: Checksum mismatch for the Python runtime; the download was discarded.");
  EXPECT_FALSE(fs::exists(w.data / "downloads/runtime.archive"));
}

TEST_F(Install, ABrokenPackNeverReplacesTheInstalledRuntime) {
  // Version 1 is in place before the broken packs arrive, so each case can show that it survives.
  w.install_fake_runtime("1");
  const auto old_python = test::read_whole(w.data / "runtime" / kRuntimePython);
  const auto cut = w.dir / "cut.tar.gz";
  std::string noise(300000, '\0');
  // Varied bytes compress less well than a run of one letter, so a cut at half the archive's size
  // falls inside lib/big. bin/python3 comes first and is already complete by then, so looking for
  // it alone would not reveal the cut.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  test::write_tar_gz(cut, {TarEntry::file("bin/python3", "x", 0755), TarEntry::file("lib/big", noise)});
  const std::string whole = test::read_whole(cut);
  const std::string cut_bytes = whole.substr(0, whole.size() / 2);
  // Each serve_pack publishes a pack and answers the digest the manifest should carry. For the cut
  // archive that is the true digest of the cut bytes, so it passes verification and has to fail
  // while unpacking.
  const struct {
    const char* what;
    std::function<std::string()> serve_pack;
    std::string error;
  } cases[] = {
      {"python one level down", [&] { return serve_tar(kPackUrl, {TarEntry::file("python/bin/python3", "x", 0755)}); },
       "not_found: The runtime pack has no bin/python3 at its top level."},
      {"an entry outside the folder",
       [&] {
         // The python entry is fine; a single entry outside the folder is enough to refuse the
         // whole pack.
         return serve_tar(kPackUrl, {TarEntry::file("bin/python3", "x", 0755), TarEntry::file("../evil", "x")});
       },
       "untrusted: Unpacking the runtime failed."},
      {"a cut-off archive whose digest is published as is", [&] { return serve(kPackUrl, cut_bytes); },
       "invalid_input: Unpacking the runtime failed."},
      {"a digest mismatch",
       [&] {
         // The pack itself is good; only the digest answered in its place is wrong.
         serve_runtime_pack();
         return std::string(64, 'a');
       },
       "untrusted: Checksum mismatch for Python runtime; the download was discarded."},
  };
  // All cases run against the same installed runtime, so damage done by one would also show in the
  // next.
  for (const auto& c : cases) {
    serve_manifest({{"url", kPackUrl}, {"sha256", c.serve_pack()}});
    auto r = setup_runtime();
    EXPECT_EQ(test::outcome(r), c.error) << c.what;
    EXPECT_EQ(test::read_whole(w.data / "runtime" / kRuntimePython), old_python) << c.what;
    // The ready file must keep the old version too, or the old files would be taken for the new
    // ones.
    EXPECT_EQ(test::read_whole(w.data / "runtime.ready"), "1") << c.what;
    EXPECT_FALSE(fs::exists(w.dir / "evil")) << c.what;
    EXPECT_FALSE(fs::exists(w.data / "runtime.tmp")) << c.what;
  }
}

TEST_F(Install, APackThatDoesNotFitOnTheDiskLeavesTheInstalledRuntimeAndNothingElse) {
  const test::SmallDisk disk(w.data, 3 << 20);
  if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
  // Comes after the small disk is set up, so that the old runtime lies on that disk.
  w.install_fake_runtime("1");
  const auto old_python = test::read_whole(w.data / "runtime" / kRuntimePython);
  const std::string library(4 << 20, 'L');  // compresses to a few kilobytes, so the download fits
  const std::string digest = serve_tar(
      kPackUrl, {TarEntry::file("bin/python3", "#!/bin/sh\n", 0755), TarEntry::file("lib/libpython.so", library)});
  // The download and its digest are both good, so the space runs out only while unpacking.
  serve_manifest({{"url", kPackUrl}, {"sha256", digest}});
  auto r = setup_runtime();
  EXPECT_EQ(test::outcome(r),
            "no_space: The disk is full: the Python runtime does not fit in " + w.data.string() + ".");
  // The new files go to a temporary folder first, so running out of space never touches the old
  // ones.
  EXPECT_EQ(test::read_whole(w.data / "runtime" / kRuntimePython), old_python);
  EXPECT_EQ(test::read_whole(w.data / "runtime.ready"), "1");
  EXPECT_FALSE(fs::exists(w.data / "runtime.tmp"));
  // The archive is removed after a failure as well, which frees the space it took.
  EXPECT_FALSE(fs::exists(w.data / "downloads/runtime.archive"));

  // Two parts that each fit, but not the archive they are joined into beside the second.
  std::string noise(1'200'000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  // Both parts take 2.4 MB of the disk's 3,145,728 bytes. Joining writes a further copy: while the
  // second part is being added, the joined file grows towards 2.4 MB beside a part of 1.2 MB, and
  // 3.6 MB do not fit.
  serve("https://updates.test/packs/rt.000", noise);
  serve("https://updates.test/packs/rt.001", noise);
  // The digest is the one of the earlier pack. It does not matter here, because the joining fails
  // before anything is verified.
  serve_manifest({{"url", kPackUrl}, {"sha256", digest}, {"parts", {"rt.000", "rt.001"}}});
  auto joined = setup_runtime();
  // The folder named is downloads, where the joining takes place, and not the data folder as for
  // the unpacking above.
  EXPECT_EQ(test::outcome(joined),
            "no_space: The disk is full: the Python runtime does not fit in " + (w.data / "downloads").string() + ".");
  EXPECT_EQ(test::read_whole(w.data / "runtime.ready"), "1");
}

TEST_F(Install, FfmpegRefusals) {
  const std::string tree = "ffmpeg-master-latest-linux64-gpl/bin/";
  // The first row serves no archive at all, so the checksum must be judged before the archive is
  // fetched. In the second the programs have no build folder above bin and are not found there.
  const struct {
    const char* what;
    std::function<void()> serve_files;
    std::string error;
  } cases[] = {
      {"an error page for the digest", [&] { serve(kFfmpegDigestUrl, "<html><head><title>404</title></head></html>"); },
       "invalid_input: The published ffmpeg checksum looked wrong."},
      {"programs at the archive's top level",
       [&] {
         serve_ffmpeg({TarEntry::file("bin/ffmpeg", "f", 0755), TarEntry::file("bin/ffprobe", "p", 0755)});
       },
       "not_found: ffmpeg not found in the archive."},
      {"a hostile archive",
       [&] {
         // ffmpeg is present and well placed, but a link to an absolute path elsewhere refuses the
         // whole archive.
         serve_ffmpeg({TarEntry::file(tree + "ffmpeg", "f", 0755), TarEntry::symlink("x", "/etc")});
       },
       "untrusted: Unpacking ffmpeg failed."},
      {"no ffprobe", [&] { serve_ffmpeg({TarEntry::file(tree + "ffmpeg", "f", 0755)}); },
       "not_found: ffprobe not found in the archive."},
  };
  // The cases share one data folder. None of them may complete an installation, or the next call
  // would answer at once without fetching what its case serves.
  for (const auto& c : cases) {
    c.serve_files();
    auto r = w.h.call("setup_ffmpeg");
    EXPECT_EQ(test::outcome(r), c.error) << c.what;
    // ffmpeg alone is never left looking installed.
    EXPECT_FALSE(fs::exists(w.data / "ffmpeg/ffmpeg")) << c.what;
  }
}

TEST_F(Install, AModelFileOfAnotherSizeIsFetchedAgainAndVerified) {
  const std::string url = "https://models.test/org/repo/resolve/main/cut.safetensors";
  const std::string weights(120000, 'w');
  const std::string sha = serve(url, weights);
  const fs::path target = w.data / "models/diffusion_models/cut.safetensors";
  // The expected size is always the full 120,000 bytes; only the digest changes between calls.
  const auto call = [&](const std::string& digest) {
    return w.h.call(
        "setup_model",
        {{"url", url}, {"rel", "diffusion_models/cut.safetensors"}, {"sha256", digest}, {"bytes", weights.size()}});
  };
  // Cut short by an earlier run: not taken as in place.
  w.dir.write("data/models/diffusion_models/cut.safetensors", weights.substr(0, 1000));
  // The file of 1000 bytes has the wrong size, so it is fetched again, but the digest given does
  // not match what arrives.
  auto r = call(std::string(64, 'a'));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(server.requests().size(), 1u);
  // The download replaces the file only after verification, so a failed attempt leaves the old
  // bytes as they were.
  EXPECT_EQ(test::read_whole(target), weights.substr(0, 1000));
  r = call(sha);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(test::read_whole(target), weights);
  // Whole now: answered without a request.
  ASSERT_TRUE(call(sha).ok());
  // One request for the attempt with the wrong digest and one for the good one; the third call
  // added none.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(Install, ModelPathsThatCouldLeaveTheModelsFolderAreRefused) {
  // Covers parent elements at the start and further in, drive letters, backslashes, absolute paths
  // and names that end in a folder. "loras/../../x.safetensors" enters one folder and climbs two,
  // so it would end beside the models folder.
  for (const std::string rel : {"../x.safetensors", "loras/../../x.safetensors", "a/../../x", "C:/x.safetensors",
                                "c:\\models\\x", "/etc/x", "loras/", "", "loras/."}) {
    auto r = w.h.call("setup_model", {{"url", "https://models.test/x"}, {"rel", rel}, {"bytes", 1}});
    EXPECT_EQ(test::outcome(r), "invalid_input: Bad model path.") << rel;
  }
  // The path is judged before the models folder is created or the server is asked.
  EXPECT_FALSE(fs::exists(w.data / "models"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Install, AGatedModelAsksForATokenAndSaysWhenTheOneSentWasRefused) {
  server.route("models.test/gated", {{{"status", 403}}});
  // The token is passed as JSON, so null can stand for a user who has not entered one.
  const auto call = [&](const nlohmann::json& token) {
    return w.h.call(
        "setup_model",
        {{"url", "https://models.test/gated"}, {"rel", "unet/g.safetensors"}, {"token", token}, {"bytes", 1}});
  };
  auto r = call(nullptr);
  EXPECT_EQ(test::outcome(r), "refused: HTTP 403: this file needs a Hugging Face token and an accepted licence.");
  EXPECT_FALSE(server.requests().at(0)["headers"].contains("authorization"));
  r = call("hf_wrong");
  // The same 403 gets another sentence when a token was sent, since asking for one again would not
  // help.
  EXPECT_EQ(
      test::outcome(r),
      "refused: HTTP 403: the Hugging Face token was refused; check it, and that the model's licence was accepted.");
  EXPECT_EQ(server.requests().at(1)["headers"].value("authorization", ""), "Bearer hf_wrong");
}

/** Runs `install` on two threads at once; answers both results. */
template <class F>
std::pair<Result<std::string>, Result<std::string>> twice_at_once(F install) {
  std::optional<Result<std::string>> first, second;
  // One caller runs on a new thread and the other on the current one. Which of them starts first
  // is left open, so a test may only rely on what holds either way. The join has to come before
  // the first result is read.
  std::thread other([&] { first.emplace(install()); });
  second.emplace(install());
  other.join();
  return {std::move(*first), std::move(*second)};
}

TEST_F(Install, ASecondCallerWaitsAndTakesTheFirstOnesFilesWithoutFetchingThemAgain) {
  // Slow answers keep the first installation busy while the second caller arrives.
  pace_ = {{"chunk", 64}, {"delay_ms", 20}};
  // Served after pace_ is set, because serve copies the pace into each answer.
  serve_manifest({{"url", kPackUrl}, {"sha256", serve_runtime_pack()}});
  serve_ffmpeg(kFfmpegBuild);
  const std::string model_url = "https://models.test/org/repo/resolve/main/big.safetensors";
  // 4096 bytes in chunks of 64 make 64 chunks, and at 20 ms each the transfer lasts over a second,
  // ample time for the second caller to arrive.
  const std::string model_sha = serve(model_url, std::string(4096, 'w'));
  const uint64_t big_bytes = 4096;

  const auto count = [&](const std::string& url) {
    size_t n = 0;
    for (const auto& r : server.requests())
      if (r["host"].get<std::string>().starts_with(url_host(url)) && r["path"] == url_path(url)) ++n;
    return n;
  };
  // The namespace is needed because the fixture's own setup_runtime hides the free function of
  // that name.
  auto [rt1, rt2] = twice_at_once([&] { return zorv::setup_runtime(w.h.app, kManifestUrl); });
  ASSERT_TRUE(rt1.ok() && rt2.ok()) << (rt1.ok() ? rt2.error() : rt1.error());
  EXPECT_EQ(*rt1, *rt2);
  auto [ff1, ff2] = twice_at_once([&] { return setup_ffmpeg(w.h.app); });
  ASSERT_TRUE(ff1.ok() && ff2.ok()) << (ff1.ok() ? ff2.error() : ff1.error());
  auto [m1, m2] = twice_at_once([&] {
    return setup_model(w.h.app, {model_url, "diffusion_models/big.safetensors", big_bytes, model_sha, {}});
  });
  ASSERT_TRUE(m1.ok() && m2.ok()) << (m1.ok() ? m2.error() : m1.error());
  EXPECT_EQ(*m1, *m2);
  // One fetch for two successful callers shows that the second used the first one's files. Only
  // the pack is counted, not the manifest, so the test does not say whether the second caller
  // reads the manifest as well.
  EXPECT_EQ(count(kPackUrl), 1u);
  EXPECT_EQ(count(kFfmpegArchiveUrl), 1u);
  EXPECT_EQ(count(model_url), 1u);
}

}  // namespace
}  // namespace zorv
