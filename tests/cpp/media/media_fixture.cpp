/*
 * Builds the folders and environment variables that make the program see a temporary installation,
 * and supplies helpers that make, probe and date media files. The constructor chooses between two
 * layouts, and the output helpers follow whichever is on disk. Clips are made and inspected by
 * running ffmpeg and ffprobe, so tests that use them need both tools installed.
 */
#include "media_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "shell/run_capture.hpp"

namespace zorv::test {

namespace fs = std::filesystem;

// The harness member is already constructed when this body runs, so the variables are in place for
// its first call, not for its construction.
MediaFixture::MediaFixture(bool comfy) {
  dir_.write("home/presets/presets.json", "{}");
  env_.set("ZORV_TOL_HOME", (dir_ / "home").string())
      .set("ZORV_BACKEND", (dir_ / "backend").string())
      .set("ZORV_DATA", (dir_ / "data").string());
  if (comfy) {
    dir_.write("backend/zorv-backend.json", "{}");
    dir_.write("backend/runtime.ready", "");
    dir_.write("backend/ComfyUI/main.py", "");
    backend_ = dir_ / "backend";
  } else {
    // A backend folder without ComfyUI lacks its markers: a data folder with a runtime stands in.
    dir_.write("data/runtime.ready", "");
    dir_.write("data/runtime/bin/python3", "");
    backend_ = dir_ / "data";
  }
}

// Looks at the disk on each call: in the layout without ComfyUI the answer changes once something
// creates that folder. The output folder itself is not created here.
fs::path MediaFixture::output() const {
  return fs::exists(backend_ / "ComfyUI") ? backend_ / "ComfyUI/output" : backend_ / "output";
}

fs::path MediaFixture::output_file(const fs::path& rel, const std::string& content) const {
  return dir_.write((output() / rel).lexically_relative(dir_.path()), content);
}

fs::path MediaFixture::fake_ffmpeg(const std::string& body) const {
  const auto script = dir_.write("data/ffmpeg/ffmpeg", "#!/bin/sh\n" + body);
  // Without the execute bit the script could not be started as a program.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

void make_clip(const fs::path& path, const ClipSpec& spec) {
  const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
  const std::string length = std::to_string(spec.seconds);
  // Order matters to ffmpeg: options apply to the file that follows them, so the inputs come
  // first, then the codecs, then the output. The defaults give "testsrc2=s=64x64:r=25:d=1.000000",
  // which is 25 frames.
  std::vector<std::string> args = {"-y",
                                   "-v",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc2=s=" + size + ":r=" + std::to_string(spec.fps) + ":d=" + length};
  if (spec.audio) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=" + length});
  args.insert(args.end(), {"-c:v", spec.codec, "-pix_fmt", "yuv420p"});
  if (spec.audio) args.insert(args.end(), {"-c:a", "aac"});
  args.push_back(path.string());
  // ffmpeg does not create missing folders for its output.
  fs::create_directories(path.parent_path());
  platform::SpawnOptions options{.program = "ffmpeg", .args = args};
  options.stdout_mode = platform::Stdio::Null;
  options.stderr_mode = platform::Stdio::Inherit;
  auto child = platform::Child::spawn(options);
  // An ASSERT here marks the test as failed but returns only from this function, so the caller
  // carries on without a clip.
  ASSERT_TRUE(child.ok()) << child.error();
  ASSERT_EQ(child->wait().shell_code(), 0) << "ffmpeg could not make " << path;
}

// The output format prints bare values, one per line; if several streams match, the first one
// counts. A failed ffprobe run and a missing stream both give "".
std::string probe_field(const fs::path& clip, const std::string& stream, const std::string& entry) {
  auto out = run_capture("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entry,
                                     "-of", "default=nw=1:nk=1", clip.string()});
  if (!out) return "";
  auto lines = nonempty_lines(*out);
  return lines.empty() ? "" : lines.front();
}

double probe_duration(const fs::path& clip) {
  auto out = run_capture(
      "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", clip.string()});
  // A failed run gives 0, and so does text that is not a number, since atof answers 0 for it.
  return out ? std::atof(out->c_str()) : 0.0;
}

void set_mtime(const fs::path& path, long long seconds) {
  // The first element is the access time, the second the modification time; both get the same
  // value.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    // The time is checked only after a failed try, so `done` runs at least once and gets one more
    // try after the last sleep.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace zorv::test
