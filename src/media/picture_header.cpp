/*
 * Reads a picture's size from its header, at explicit file offsets and without decoding. The first
 * bytes pick the format by signature; PNG, GIF and WebP are answered from them, while JPEG needs
 * further reads to reach its frame header. The byte helpers check no bounds, so callers test the
 * length first.
 */
#include "media/picture_header.hpp"

#include <string>
#include <string_view>

#include "platform/retrying_io.hpp"

namespace zorv {
namespace {

// Reaches the farthest field used, the VP8X height in bytes 27 to 29.
constexpr size_t kHeadBytes = 30;
// Segments before a JPEG's frame header: EXIF, colour profiles, a maker's notes. A file that has
// not reached one by then is not read further.
constexpr int kMostJpegSegments = 64;

// A failed read gives an empty string and a short one a shorter string, so the size tells what
// arrived.
std::string read_at(int fd, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  const ssize_t read = platform::read_some_at(fd, bytes.data(), size, offset);
  bytes.resize(read > 0 ? size_t(read) : 0);
  return bytes;
}

// Without the unsigned cast, a byte such as 0xFF could sign-extend and spoil the shifts and ORs.
uint32_t byte(const std::string& b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t be16(const std::string& b, size_t at) { return byte(b, at) << 8 | byte(b, at + 1); }
uint32_t be32(const std::string& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
uint32_t le16(const std::string& b, size_t at) { return byte(b, at) | byte(b, at + 1) << 8; }
uint32_t le24(const std::string& b, size_t at) { return le16(b, at) | byte(b, at + 2) << 16; }
uint32_t le32(const std::string& b, size_t at) { return le24(b, at) | byte(b, at + 3) << 24; }

bool holds(const std::string& b, size_t at, std::string_view text) {
  return b.size() >= at + text.size() && std::string_view(b).substr(at, text.size()) == text;
}

bool is_webp(const std::string& head) { return holds(head, 0, "RIFF") && holds(head, 8, "WEBP"); }

std::optional<PictureSize> webp_size(const std::string& head) {
  if (head.size() < kHeadBytes) return std::nullopt;
  // Stored as size minus one: bytes 7F 07 00 read as 1919, a width of 1920.
  if (holds(head, 12, "VP8X")) return PictureSize{le24(head, 24) + 1, le24(head, 27) + 1};
  // The low 14 bits hold the size; the upper two are a scaling hint.
  if (holds(head, 12, "VP8 ")) return PictureSize{le16(head, 26) & 0x3fff, le16(head, 28) & 0x3fff};
  if (holds(head, 12, "VP8L")) {
    const uint32_t bits = le32(head, 21);
    return PictureSize{(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
  }
  return std::nullopt;
}

// Walked segment by segment, by their lengths, to the first frame header.
std::optional<PictureSize> jpeg_size(int fd) {
  uint64_t at = 2;
  for (int segment = 0; segment < kMostJpegSegments; ++segment) {
    // Nine bytes cover marker, length, precision, height and width; four are enough to step over
    // another segment.
    const std::string b = read_at(fd, at, 9);
    if (b.size() < 4 || byte(b, 0) != 0xFF) return std::nullopt;
    const uint32_t marker = byte(b, 1);
    if (marker == 0xFF) {  // a fill byte
      // Moves one byte only, as the second 0xFF may begin the real marker. Fill bytes count
      // towards the segment limit.
      ++at;
      continue;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or a scan, before any frame
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // JPEG stores height before width.
    if (frame) return b.size() < 9 ? std::nullopt : std::optional(PictureSize{be16(b, 7), be16(b, 5)});
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 puts
    // the next at 20.
    at += 2 + be16(b, 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> picture_size(int fd) {
  const std::string head = read_at(fd, 0, kHeadBytes);
  if (holds(head, 0, "\x89PNG\r\n\x1a\n") && holds(head, 12, "IHDR") && head.size() >= 24)
    return PictureSize{be32(head, 16), be32(head, 20)};
  if ((holds(head, 0, "GIF87a") || holds(head, 0, "GIF89a")) && head.size() >= 10)
    return PictureSize{le16(head, 6), le16(head, 8)};
  if (is_webp(head)) return webp_size(head);
  if (holds(head, 0, "\xFF\xD8")) return jpeg_size(fd);
  return std::nullopt;
}

bool is_animated_webp(int fd) {
  const std::string head = read_at(fd, 0, kHeadBytes);
  constexpr uint32_t kAnimationFlag = 0x02;
  // Only the extended VP8X header carries this flag; a still with that header leaves it clear.
  return is_webp(head) && holds(head, 12, "VP8X") && head.size() > 20 && (byte(head, 20) & kAnimationFlag) != 0;
}

}  // namespace zorv
