#pragma once
// A product home and a backend folder laid out in a fresh temporary folder, plus small media made by
// ffmpeg's test sources at test time.
#include <filesystem>
#include <functional>
#include <string>

#include "support/invoke.hpp"
#include "support/temp_dir.hpp"

namespace zorv::test {

class MediaFixture {
 public:
  /** With `comfy`, the backend has its "ComfyUI" folder and the outputs go to "ComfyUI/output". */
  explicit MediaFixture(bool comfy = true);

  const TempDir& dir() const { return dir_; }
  /** The backend folder: "backend", or without ComfyUI the data folder that stands in for it. */
  std::filesystem::path backend() const { return backend_; }
  std::filesystem::path output() const;
  /** Creates a file below the output folder (and its folders); answers its path. */
  std::filesystem::path output_file(const std::filesystem::path& rel, const std::string& content = "x") const;
  Harness& harness() { return harness_; }
  /**
   * Puts a shell script where the locators look for the program's own ffmpeg (the data folder's
   * "ffmpeg" folder), so commands run it instead of the real one; answers the script's path.
   */
  std::filesystem::path fake_ffmpeg(const std::string& body) const;

 private:
  TempDir dir_;
  ScopedEnv env_;
  std::filesystem::path backend_;
  Harness harness_;
};

struct ClipSpec {
  int width = 64;
  int height = 64;
  double seconds = 1.0;
  int fps = 25;
  bool audio = true;
  const char* codec = "libx264";  // "ffv1" (in .mkv) for sizes that H.264 cannot hold
};

/** Writes a test clip (moving pattern, optional tone); fails the test when ffmpeg fails. */
void make_clip(const std::filesystem::path& path, const ClipSpec& spec = {});

/** ffprobe's value of one entry of the selected stream, e.g. ("v:0", "codec_name"); "" when none. */
std::string probe_field(const std::filesystem::path& clip, const std::string& stream, const std::string& entry);

/** The container's duration in seconds, from ffprobe. */
double probe_duration(const std::filesystem::path& clip);

/** Polls `done` (bounded, 20 s) until it holds; true when it held. */
bool eventually(const std::function<bool()>& done);

/** Sets a file's modification time to whole seconds since 1970 (negative for before). */
void set_mtime(const std::filesystem::path& path, long long seconds);

}  // namespace zorv::test
