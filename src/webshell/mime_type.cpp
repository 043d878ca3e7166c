/*
 * Maps a file name to a content type by lowering its extension and scanning a fixed table from the
 * top, with a generic binary type when no row matches. The answer views static text, so callers
 * may keep it.
 */
#include "webshell/mime_type.hpp"

#include <array>
#include <string>
#include <utility>

#include "core/text.hpp"

namespace zorv::webshell {

std::string_view mime_type_for(const std::filesystem::path& name) {
  // Keys are lower case with their dot, since the lookup compares them exactly with the lowered
  // extension. The array size must equal the number of rows: a larger one leaves empty pairs, and
  // a name without an extension would match one and get an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 34> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".bmp", "image/bmp"},
      {".ico", "image/x-icon"},
      {".mp4", "video/mp4"},
      {".m4v", "video/mp4"},
      {".webm", "video/webm"},
      {".mov", "video/quicktime"},
      {".mkv", "video/x-matroska"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".opus", "audio/ogg"},
      {".flac", "audio/flac"},
      {".m4a", "audio/mp4"},
      {".aac", "audio/aac"},
      {".glb", "model/gltf-binary"},
      {".gltf", "model/gltf+json"},
      {".wasm", "application/wasm"},
  }};
  // Only the last extension counts: "clip.MP4" gives ".mp4" and so "video/mp4".
  const std::string ext = ascii_lower(name.extension().string());
  for (const auto& [key, type] : types)
    if (key == ext) return type;
  return "application/octet-stream";
}

}  // namespace zorv::webshell
