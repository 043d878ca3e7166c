#include "media/thumbnails.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>
#include <vector>

#include "core/elastic_pool.hpp"
#include "core/files.hpp"
#include "core/name_fit.hpp"
#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "media/picture_header.hpp"
#include "platform/opened_file.hpp"
#include "shell/locators.hpp"
#include "media/tool_run.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kShownAsIs = {"png", "jpg", "webp"};
// The pictures the lightbox shows as pictures, by an extension in any case: a camera's PHOTO.JPG too.
constexpr std::array<std::string_view, 5> kPictures = {"png", "jpg", "jpeg", "webp", "gif"};

// The most pixels a picture is shown with as it is (4096 x 4096). Decoded on the page, a 12000-pixel
// square render took 1.7 GB on the Library's grid and more in the lightbox: a larger picture is shown
// as copies, one at card size and one at screen size.
constexpr uint64_t kMostPixelsShown = uint64_t(4096) * 4096;

struct CopySize {
  const char* name;      // after the thumbnail's stem and time
  const char* scale;     // ffmpeg's scale filter
  bool clip_as_a_frame;  // a clip's card shows a frame; the screen plays the clip itself
};
constexpr CopySize kCardCopy = {"", "scale=480:-2", true};
constexpr CopySize kScreenCopy = {"-screen", "scale=w=3840:h=2160:force_original_aspect_ratio=decrease", false};

std::string_view extension_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string_view() : std::string_view(name).substr(dot + 1);
}

bool is_shown_as_is(const fs::path& source) {
  const std::string name = source.filename().native();
  return std::find(kShownAsIs.begin(), kShownAsIs.end(), extension_of(name)) != kShownAsIs.end();
}

bool is_model(const fs::path& source) { return extension_of(source.filename().native()) == "glb"; }

bool is_picture(const fs::path& source) {
  const std::string extension = ascii_lower(extension_of(source.filename().native()));
  return std::find(kPictures.begin(), kPictures.end(), extension) != kPictures.end();
}

bool thumbnail_present(const fs::path& thumb) {
  struct stat st {};
  return ::stat(thumb.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The enhancer node pack's own ffmpeg when it ships one, else the one on the search path.
std::string thumbnail_ffmpeg(const fs::path& backend) {
  const auto bundled = backend / "ComfyUI" / "custom_nodes" / "ComfyUI-Lumo5-Enhancer" / "ffmpeg" / "bin" / kFfmpegName;
  return path_exists(bundled) ? bundled.string() : std::string(kFfmpegName);
}

constexpr std::chrono::seconds kFrameTimeLimit{30};

// A few frames made at once: a screenful of new clips fills quickly, and the machine keeps its cores
// for the render. Leaked on purpose, like the program's other pools.
ElasticPool& frame_pool() {
  static auto* pool = new ElasticPool(3);
  return *pool;
}

// One frame written to a temporary file and renamed into place only when ffmpeg says it succeeded,
// so a full disk or a killed run never leaves a cut-short thumbnail in the cache. ffmpeg writes the
// file made in the opened cache folder through its descriptor, and the rename goes through the
// folder's: a link swapped in for the folder's name leads nowhere. One frame needs no decoding
// threads: with a decoder's own threads, a few runs at once would take every core from the window and
// the render.
bool extract_frame(const std::string& ffmpeg, const fs::path& source, const platform::OpenedFile& cache,
                   const std::string& thumb, const char* at, const CopySize& size) {
  auto temp = create_temp_in(cache, thumb);
  if (!temp) return false;
  auto run = run_tool(ffmpeg,
                      {"-y", "-v", "error", "-threads", "1", "-ss", at, "-i", source.string(), "-frames:v", "1", "-vf",
                       size.scale, "-f", "image2", "-c:v", "mjpeg", platform::descriptor_name(temp->file.get())},
                      kFrameTimeLimit);
  struct stat st {};
  const bool made = run && run->succeeded() && ::fstat(temp->file.get(), &st) == 0 && st.st_size > 0 &&
                    cache.rename_entry(temp->name, thumb) == 0;
  if (!made) cache.remove_entry(temp->name);
  return made;
}

}  // namespace

std::string thumbnail_name(const fs::path& source, std::string_view copy) {
  struct stat st {};
  const long long seconds = ::stat(source.c_str(), &st) == 0 && st.st_mtim.tv_sec > 0 ? st.st_mtim.tv_sec : 0;
  const std::string name = source.filename().native();
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return fitted_name(stem, "-" + std::to_string(seconds) + std::string(copy) + ".jpg");
}

namespace {

enum class Making { as_needed, never };

bool too_large_to_show(const platform::OpenedFile& picture) {
  const auto size = picture_size(picture.fd());
  return size && size->pixels() > kMostPixelsShown;
}

// The picture the page shows at `size`: the file as given where it may be shown as it is, else a
// copy made from it.
Result<std::string> shown_copy(std::string_view page_path, const CopySize& size, Making making) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  auto source = resolve_in_output_folder(page_path);
  if (!source) return source.failure();
  // ffmpeg, or the page's media server, would wait for ever on a FIFO or a device named like a clip.
  if (!path_is_regular_file(*source)) return fail(FailureKind::unsupported, page_path, "not a regular file");
  // A model shows itself. A card shows a picture of the kinds made here as it is and anything else by
  // a frame; the screen plays a clip and shows any picture, a camera's PHOTO.JPG too, as it is.
  if (is_model(*source)) return path_for_page(page_path);
  const bool still = is_picture(*source);
  if (!still && !size.clip_as_a_frame) return path_for_page(page_path);
  const bool as_is = size.clip_as_a_frame ? is_shown_as_is(*source) : still;
  const fs::path output = engine_output_dir(*backend);
  // ffmpeg reads the file opened and checked here: a link swapped in for its name since leads nowhere.
  auto root = canonical_existing(output);
  auto opened = root ? platform::open_regular_file(*source) : Result<platform::OpenedFile>(root.failure());
  if (!opened) return opened.failure();
  if (!lies_strictly_inside(opened->real_path(), *root))
    return fail(FailureKind::refused, page_path, std::string(kOutsideOutputFolderText));
  if (as_is && !too_large_to_show(*opened)) return path_for_page(page_path);
  auto cache = own_output_subfolder(output, kThumbCacheFolder);
  if (!cache) {
    if (cache.kind() == FailureKind::refused) return cache.failure();
    return fail(cache.kind(), cache.failure().item, "ffmpeg failed");  // a folder that cannot be made
  }
  // Answered under the output folder as the page knows it, though checked by its real path.
  const std::string name = thumbnail_name(*source, size.name);
  const fs::path thumb = output / kThumbCacheFolder / name;
  if (thumbnail_present(thumb)) return path_for_page(thumb.native());
  if (making == Making::never) return std::string();
  const std::string ffmpeg = thumbnail_ffmpeg(*backend);
  // A clip shorter than the first seek gives no frame there; its first frame will do, as a picture's does.
  const bool made = run_on(frame_pool(), [&] {
    const fs::path input = opened->descriptor_name();
    return (!still && extract_frame(ffmpeg, input, *cache, name, "0.5", size)) ||
           extract_frame(ffmpeg, input, *cache, name, "0", size);
  });
  if (!made) return fail(FailureKind::unsupported, page_path, "ffmpeg failed");
  return path_for_page(thumb.native());
}

}  // namespace

Result<std::string> thumbnail_for(std::string_view page_path) {
  return shown_copy(page_path, kCardCopy, Making::as_needed);
}

Result<std::string> made_thumbnail_for(std::string_view page_path) {
  return shown_copy(page_path, kCardCopy, Making::never);
}

Result<std::string> screen_picture_for(std::string_view page_path) {
  return shown_copy(page_path, kScreenCopy, Making::as_needed);
}

}  // namespace zorv
