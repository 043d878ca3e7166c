/*
 * Describes the export codecs in one table and builds ffmpeg's encoder arguments from an entry, a
 * preset and a quality. The NVENC list is built first and translated when the CPU is wanted, so
 * both routes share pixel format, profile and tag. The editor's entry point checks codec, quality
 * and encoder before building; codec_encoder_args itself checks none of them.
 */
#include "media/export_codecs.hpp"

#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "media/encoders.hpp"
#include "shell/encoder_probe.hpp"

namespace zorv {
namespace {

// NVENC's H.264 has no 10-bit mode, and few players take H.264's; HEVC and AV1 keep a deep source's
// 10 bits (PQ and HLG footage made 8-bit bands). ProRes is always 4:2:2 at 10 bits.
constexpr std::array kCodecs = {
    ExportCodec{"h264", "H.264", "h264_nvenc", "mp4", "yuv420p", "yuv420p"},
    ExportCodec{"hevc", "HEVC", "hevc_nvenc", "mp4", "yuv420p", "p010le"},
    ExportCodec{"av1", "AV1", "av1_nvenc", "mp4", "yuv420p", "p010le"},
    ExportCodec{"prores", "ProRes HQ", "", "mov", "yuv422p10le", "yuv422p10le"},
};

std::vector<std::string> nvenc_args(const ExportCodec& codec, std::string_view preset, const std::string& q,
                                    bool deep) {
  // Depth matters only where the table's two formats differ: HEVC goes from yuv420p to p010le,
  // H.264 stays the same.
  const std::string picture(deep ? codec.deep_picture : codec.picture);
  std::vector<std::string> args = {"-c:v", std::string(codec.nvenc), "-preset", std::string(preset)};
  if (codec.id != "av1") args.insert(args.end(), {"-tune", "hq"});
  // The zero bitrate removes the target rate, so "-cq" alone steers the quality.
  args.insert(args.end(), {"-rc", "vbr", "-cq", q, "-b:v", "0", "-pix_fmt", picture});
  if (codec.id == "h264") args.insert(args.end(), {"-profile:v", "high"});
  // Apple's players expect this tag on HEVC in an MP4.
  if (codec.id == "hevc") args.insert(args.end(), {"-tag:v", "hvc1"});
  return args;
}

// An optional "+", then ASCII digits; none when it is no unsigned 8-bit number.
std::optional<unsigned> parse_u8(const std::string& text) {
  size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  // Catches both the empty text and a lone "+".
  if (i == text.size()) return std::nullopt;
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + unsigned(text[i] - '0');
    // Checked after each digit, so the value never passes 2559 and a long run of digits cannot
    // overflow: "2560" already stops at 256.
    if (value > 255) return std::nullopt;
  }
  return value;
}

}  // namespace

Result<std::string> encoder_quality(const std::string& quality) {
  const auto level = parse_u8(quality);
  if (!level) return fail(FailureKind::invalid_input, quality, "Invalid export quality");
  if (*level > 51) return fail(FailureKind::invalid_input, quality, "Export quality must be between 0 and 51");
  // NVENC reads a "-cq" of 0 as automatic, so 0 becomes 1, the nearest real level. Other levels
  // keep their text as given, "+19" included.
  return *level == 0 ? std::string("1") : quality;
}

Result<std::vector<std::string>> editor_encoder_args(const std::string& codec_id, const std::string& quality, bool cpu,
                                                     const std::string& ffmpeg) {
  const auto codec = export_codec(codec_id);
  // Requiring MP4 rules out ProRes, the one entry without an NVENC name, so the probe below has a
  // name to test.
  if (!codec || codec->container != "mp4")
    return fail(FailureKind::unsupported, codec_id, "The Editor cannot export " + shown_text(codec_id) + ".");
  auto q = encoder_quality(quality);
  if (!q) return q.failure();
  // With `cpu` set the probe is skipped; without it a missing encoder is a failure here, not a
  // silent change to the CPU.
  if (!cpu && !encoder_runs(ffmpeg, std::string(codec->nvenc)))
    return fail(FailureKind::unsupported, codec->nvenc, "The NVIDIA encoder cannot run here.");
  // The editor passes false for `deep`, so its exports use the table's plain picture format.
  return codec_encoder_args(*codec, kEditorPreset, *q, false, ffmpeg, cpu);
}

std::span<const ExportCodec> export_codecs() { return kCodecs; }

std::optional<ExportCodec> export_codec(std::string_view id) {
  const auto* found = std::find_if(kCodecs.begin(), kCodecs.end(), [&](const ExportCodec& c) { return c.id == id; });
  if (found == kCodecs.end()) return std::nullopt;
  return *found;
}

std::vector<std::string> codec_encoder_args(const ExportCodec& codec, std::string_view preset,
                                            const std::string& quality, bool deep, const std::string& ffmpeg,
                                            bool cpu) {
  // The quality goes after "-cq"; ProRes takes none.
  if (codec.nvenc.empty()) return {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", std::string(codec.picture)};
  const auto args = nvenc_args(codec, preset, quality, deep);
  // HEVC at quality 23 on the CPU gives libx265 with "-preset medium -crf 23", its log setting,
  // then the carried "-pix_fmt yuv420p -tag:v hvc1".
  return cpu ? cpu_encoder_args(ffmpeg, args, quality) : args;
}

std::string codec_encoder_here(const ExportCodec& codec, const std::string& ffmpeg) {
  const auto args = codec_encoder_args(codec, kDeliverPreset, "19", false, ffmpeg, false);
  // Only the name at index 1 is used, so the quality given has no effect on the answer: for H.264
  // it is h264_nvenc where that runs, else libx264.
  return usable_encoder_args(ffmpeg, args, "19").at(1);
}

}  // namespace zorv
