#pragma once
// What a still's first bytes say about it, read without decoding it: its size, and whether it is an
// animation this system's decoder cannot read.
#include <cstdint>
#include <optional>

namespace zorv {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t pixels() const { return uint64_t(width) * height; }
};

/** The size a PNG, JPEG, GIF or WebP file's header gives; none for another kind or a header cut short. */
std::optional<PictureSize> picture_size(int fd);

/** Whether the file is a WebP holding an animation: the ffmpeg of this system decodes only still ones. */
bool is_animated_webp(int fd);

}  // namespace zorv
