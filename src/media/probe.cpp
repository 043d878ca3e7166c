#include "media/probe.hpp"

#include <sys/stat.h>

#include "core/elastic_pool.hpp"
#include "core/json.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"

namespace zorv {
namespace {

// ffprobe prints an empty document ("{ }") for a file it cannot read, and exits with an error
// status that run_capture does not keep: only a document with streams is a reading.
bool names_streams(const std::string& document) {
  const auto parsed = Json::parse(document, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto streams = parsed.find("streams");
  return streams != parsed.end() && streams->is_array() && !streams->empty();
}

}  // namespace

Result<std::string> probe_media(AppHandle& app, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fail("File not found: " + path);
  // ffprobe would wait for ever on a FIFO or a device.
  if (!S_ISREG(st.st_mode)) return fail("Not a regular file: " + path);
  app.allow_asset_file(path);
  auto document = run_blocking([&] {
    return run_capture(ffprobe_path(),
                       {"-v", "error", "-show_entries",
                        "stream=codec_type,width,height,r_frame_rate,duration:format=duration", "-of", "json", path});
  });
  if (!document || !names_streams(*document)) return fail("ffprobe could not read this file");
  return std::move(*document);
}

}  // namespace zorv
