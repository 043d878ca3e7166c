#include "media/export_codecs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// No ffmpeg at all: no NVIDIA encoder runs, and the CPU's arguments need none to be made.
constexpr const char* kNoFfmpeg = "/nonexistent/ffmpeg";

TEST(ExportCodecs, TheEditorsEncoderArgumentsComeFromTheOneTable) {
  const struct {
    const char* codec;
    bool cpu;
    const char* args;
  } cases[] = {
      {"h264", false, "-c:v h264_nvenc -preset p5 -tune hq -rc vbr -cq 23 -b:v 0 -pix_fmt yuv420p -profile:v high"},
      {"hevc", false, "-c:v hevc_nvenc -preset p5 -tune hq -rc vbr -cq 23 -b:v 0 -pix_fmt yuv420p -tag:v hvc1"},
      {"av1", false, "-c:v av1_nvenc -preset p5 -rc vbr -cq 23 -b:v 0 -pix_fmt yuv420p"},
      {"h264", true, "-c:v libx264 -preset medium -crf 23 -pix_fmt yuv420p -profile:v high"},
  };
  for (const auto& c : cases) {
    const auto codec = export_codec(c.codec);
    ASSERT_TRUE(codec) << c.codec;
    EXPECT_EQ(joined(codec_encoder_args(*codec, kEditorPreset, "23", false, kNoFfmpeg, c.cpu)), c.args) << c.codec;
  }
  const auto cpu = editor_encoder_args("h264", "23", true, kNoFfmpeg);
  ASSERT_TRUE(cpu.ok()) << cpu.error();
  EXPECT_EQ(joined(*cpu), cases[3].args);
}

TEST(ExportCodecs, TheEditorIsToldWhenItsNvidiaEncoderCannotRunAndRefusedWhatItCannotExport) {
  // Only this failure sends the Editor to the CPU encoder: its kind, about the encoder's name.
  const auto hardware = editor_encoder_args("hevc", "19", false, kNoFfmpeg);
  ASSERT_FALSE(hardware.ok());
  EXPECT_EQ(hardware.kind(), FailureKind::unsupported);
  EXPECT_EQ(hardware.failure().item, "hevc_nvenc");
  // ProRes is no MP4, "x264" no codec; the quality is checked as Deliver's is.
  for (const char* codec : {"prores", "x264", ""})
    EXPECT_EQ(editor_encoder_args(codec, "19", true, kNoFfmpeg).failure().item, codec);
  EXPECT_EQ(editor_encoder_args("h264", "52", true, kNoFfmpeg).kind(), FailureKind::invalid_input);
  EXPECT_EQ(*encoder_quality("+0"), "1");
}

}  // namespace
}  // namespace zorv
