#pragma once
// The studio's export codecs, one row each: what Deliver's and the Editor's choices offer, the NVIDIA
// encoder and its options, the CPU encoder standing in where it cannot run, the container and the
// picture format. Both exports take their encoder arguments from here.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace zorv {

struct ExportCodec {
  std::string_view id;            // "h264": what the pages send
  std::string_view label;         // "H.264": what the choices show
  std::string_view nvenc;         // the NVIDIA encoder; empty for a codec encoded on the CPU only
  std::string_view container;     // "mp4" or "mov"
  std::string_view picture;       // the pixel format of an 8-bit source
  std::string_view deep_picture;  // the one a source of more than 8 bits keeps
};

// Deliver re-encodes one file at NVENC's slowest, finest preset; the Editor's whole timeline uses a quicker one.
inline constexpr std::string_view kDeliverPreset = "p7";
inline constexpr std::string_view kEditorPreset = "p5";

/** Every codec, in the order the choices list them. */
std::span<const ExportCodec> export_codecs();

/** The codec of that id, or none. */
std::optional<ExportCodec> export_codec(std::string_view id);

/**
 * The codec's encoder arguments at constant quality `quality` (a decimal text): its NVIDIA encoder's,
 * with `preset`, or, with `cpu`, its CPU encoder's. A codec without an NVIDIA encoder has only its own.
 */
std::vector<std::string> codec_encoder_args(const ExportCodec& codec, std::string_view preset,
                                            const std::string& quality, bool deep, const std::string& ffmpeg, bool cpu);

/**
 * The quality text as the encoders are given it: an optional "+" and 0 to 51, where 0 is asked as 1
 * (x264 turns lossless at 0 and SVT-AV1 reads it as its default); a failure for any other text.
 */
Result<std::string> encoder_quality(const std::string& quality);

/**
 * The Editor's encoder arguments for its MP4 export of the codec, the NVIDIA encoder's unless `cpu`.
 * Where the NVIDIA encoder cannot run, the failure is of kind unsupported about that encoder's name,
 * so the Editor retries on the CPU only then.
 */
Result<std::vector<std::string>> editor_encoder_args(const std::string& codec_id, const std::string& quality, bool cpu,
                                                     const std::string& ffmpeg);

/** The encoder an export of the codec runs here: the NVIDIA one where it runs, else the CPU one. */
std::string codec_encoder_here(const ExportCodec& codec, const std::string& ffmpeg);

}  // namespace zorv
