/*
 * Sends export requests through the fixture's harness and judges them by the answer and by what is
 * left on disk. Some tests use the real ffmpeg: they generate a clip, export it, then probe or
 * decode the result to measure frames, times, levels and tags. Others put a shell script in
 * ffmpeg's place, which notes its arguments beside itself and can be told through FAKE_ variables
 * to fail in a chosen way. The script must be in place before the call that is to run it. The
 * helpers between the tests make the clips and turn decoded output into numbers to compare.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media_fixture.hpp"
#include "media/tool_run.hpp"
#include "shell/run_capture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// A rate or height of 0 keeps the source's own. Quality travels as text, so that tests can send
// signs, leading zeros and words that are no number.
Json request(const std::string& path, const std::string& codec, uint32_t fps, uint32_t height,
             const std::string& quality) {
  return {{"path", path}, {"codec", codec}, {"fps", fps}, {"height", height}, {"quality", quality}};
}

TEST(VideoExport, SettingsAreCheckedInOrderBeforeAnythingHappens) {
  MediaFixture fx;
  const auto source = fx.dir().write("in.mp4", "x");
  // The source exists in these rows, so the settings alone can fail. The rows with a bad codec,
  // rate or height and a quality that is no number show that quality is looked at last. 121 and
  // 4321 are one past the highest values taken. 52 reads as a number and fails the range, while
  // 256 is already refused as no valid quality; the range holds for prores too.
  const std::tuple<std::string, uint32_t, uint32_t, std::string, std::string, FailureKind> cases[] = {
      {"H264", 0, 0, "nonsense", "Unsupported export settings", FailureKind::unsupported},
      {"vp9", 0, 0, "20", "Unsupported export settings", FailureKind::unsupported},
      {"h264", 121, 0, "x", "Unsupported export settings", FailureKind::unsupported},
      {"hevc", 0, 4321, "x", "Unsupported export settings", FailureKind::unsupported},
      {"h264", 0, 0, "52", "Export quality must be between 0 and 51", FailureKind::invalid_input},
      {"prores", 0, 0, "60", "Export quality must be between 0 and 51", FailureKind::invalid_input},
      {"h264", 0, 0, "256", "Invalid export quality", FailureKind::invalid_input},
      {"h264", 0, 0, "-5", "Invalid export quality", FailureKind::invalid_input},
      {"h264", 0, 0, "", "Invalid export quality", FailureKind::invalid_input},
      {"h264", 0, 0, "+", "Invalid export quality", FailureKind::invalid_input},
      {"h264", 0, 0, " 19", "Invalid export quality", FailureKind::invalid_input},
      {"h264", 0, 0, "1e1", "Invalid export quality", FailureKind::invalid_input},
  };
  for (const auto& [codec, fps, height, quality, error, kind] : cases) {
    const auto answer = fx.harness().call("export_video", request(source.string(), codec, fps, height, quality));
    EXPECT_EQ(answer.error(), error) << codec << " " << quality;
    EXPECT_EQ(answer.kind(), kind) << codec << " " << quality;
  }
  // The highest rate and height and the lowest quality pass the settings checks, so the missing
  // source is what fails.
  const auto missing =
      fx.harness().call("export_video", request((fx.dir() / "none.mp4").string(), "h264", 120, 4320, "0"));
  EXPECT_EQ(missing.error(), "source missing");
  EXPECT_EQ(missing.kind(), FailureKind::not_found);
  // Refused requests do not even create the output folder.
  EXPECT_FALSE(fs::exists(fx.output()));
}

TEST(VideoExport, EachCodecExportsWithTheAskedRateAndHeight) {
  MediaFixture fx;
  const auto source = fx.dir() / "elsewhere" / "clip.mov";
  // The clip is 128 high and 64 is asked for, so the probed height shows that scaling took place.
  // It lies in a folder of its own, yet the export must land in the output's "exports".
  test::make_clip(source, {.width = 128, .height = 128});
  const std::pair<std::string, std::string> codecs[] = {
      {"h264", "h264"}, {"hevc", "hevc"}, {"av1", "av1"}, {"prores", "prores"}};
  for (const auto& [codec, codec_name] : codecs) {
    auto out = fx.harness().call("export_video", request(source.string(), codec, 30, 64, "23"));
    ASSERT_TRUE(out.ok()) << codec << ": " << out.error();
    const fs::path file = std::string(*out);
    EXPECT_EQ(file.parent_path(), fx.output() / "exports");
    // The name is built from the source's stem and the settings, such as clip_hevc_30fps_64p_
    // followed by digits and .mp4.
    const std::regex name("clip_" + codec + "_30fps_64p_[0-9]+\\." + (codec == "prores" ? "mov" : "mp4"));
    EXPECT_TRUE(std::regex_match(file.filename().string(), name)) << file;
    EXPECT_EQ(test::probe_field(file, "v:0", "codec_name"), codec_name);
    EXPECT_EQ(test::probe_field(file, "v:0", "r_frame_rate"), "30/1");
    EXPECT_EQ(test::probe_field(file, "v:0", "height"), "64");
    EXPECT_EQ(test::probe_field(file, "a:0", "codec_name"), "aac");
  }
}

// A stand-in ffmpeg that records its arguments, and where the file it writes is, and writes the last
// one unless told otherwise.
constexpr const char* kRecordingFfmpeg = R"(printf '%s\n' "$@" >> "$(dirname "$0")/args.txt"
for last; do :; done
[ "$last" != - ] && readlink -f "$last" > "$(dirname "$0")/written.txt"
if [ "$last" != - ]; then [ "$FAKE_EMPTY" = 1 ] && : > "$last" || echo data > "$last"; fi
[ "$FAKE_KILLED" = 1 ] && [ "$last" != - ] && kill -9 $$
echo "$FAKE_ERR" >&2
exit "${FAKE_EXIT:-0}"
)";

TEST(VideoExport, ArgumentsFollowTheRequest) {
  MediaFixture fx;
  const auto ffmpeg = fx.fake_ffmpeg(kRecordingFfmpeg);
  const auto source = fx.dir().write("in put.mp4", "x");
  auto out = fx.harness().call("export_video", request(source.string(), "h264", 30, 2160, "+7"));
  ASSERT_TRUE(out.ok()) << out.error();
  // The script appends, so this holds the arguments of each run so far, one to a line. The
  // export's own are therefore searched for, not compared with the whole text.
  const std::string args = *read_file_bytes(ffmpeg.parent_path() / "args.txt");
  // The stand-in passes the one-frame check, so the NVIDIA encoder is kept with the quality as given.
  // ffmpeg writes a hidden file beside the export (its extension kept), renamed once whole; it is
  // named by the program's descriptor of it, so the format is named too.
  const fs::path exported = std::string(*out);
  const std::string temp = (exported.parent_path() / ("." + exported.filename().string() + ".zorv-tmp-")).string();
  // The filters' order matters: tpad repeats the last frame once so that minterpolate has a frame
  // after the real last one, and only then is the picture scaled. A width of -2 keeps the shape
  // and rounds to an even number, which yuv420p needs. A bit rate of 0 leaves the size to the -cq
  // level. The source's path holds a space and still arrives as one argument.
  EXPECT_NE(
      args.find("-y\n-v\nerror\n-i\n" + source.string() +
                "\n-vf\ntpad=stop_mode=clone:stop=1,minterpolate=fps=30:mi_mode=blend,scale=-2:2160:flags=lanczos\n"
                "-c:v\nh264_nvenc\n"
                "-preset\np7\n-tune\nhq\n-rc\nvbr\n-cq\n+7\n-b:v\n0\n-pix_fmt\nyuv420p\n-profile:v\nhigh\n"
                "-c:a\naac\n-b:a\n192k\n-movflags\n+faststart\n-f\nmp4\n/proc/"),
      std::string::npos)
      << args;
  const std::string written = *read_file_bytes(ffmpeg.parent_path() / "written.txt");
  // The script noted the path with readlink -f, which turns the /proc descriptor link back into
  // the hidden file's real name.
  EXPECT_TRUE(written.starts_with(temp) && written.ends_with(".mp4\n")) << written;
  EXPECT_EQ(*read_file_bytes(exported), "data\n");
  // The export is the only entry: the hidden file was renamed, not copied.
  EXPECT_EQ(std::distance(fs::directory_iterator(exported.parent_path()), fs::directory_iterator()), 1);
  // With rate and height kept, the name leaves out both parts. A leading zero in the quality is
  // accepted.
  auto plain = fx.harness().call("export_video", request(source.string(), "prores", 0, 0, "019"));
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(
      std::regex_match(fs::path(std::string(*plain)).filename().string(), std::regex("in put_prores_[0-9]+\\.mov")));
}

// The codecs in the table's order, each with the encoder answered for it.
std::vector<std::string> encoders_answered(const Json& answer) {
  std::vector<std::string> encoders;
  for (const auto& row : answer)
    encoders.push_back(row.at("codec").get<std::string>() + "=" + row.at("encoder").get<std::string>());
  return encoders;
}

TEST(VideoExport, TheEncodersAnsweredAreTheOnesTheExportRuns) {
  // An ffmpeg whose NVIDIA encoders cannot run (no driver): each codec falls back to the CPU.
  MediaFixture without;
  // A case with no match ends with status 0, so runs that name no NVENC encoder succeed. prores
  // has a CPU encoder only and answers the same in both halves of this test.
  without.fake_ffmpeg("case \"$*\" in *_nvenc*) exit 1;; esac\n");
  const Json answer = *without.harness().call("export_encoders");
  EXPECT_EQ(encoders_answered(answer),
            (std::vector<std::string>{"h264=libx264", "hevc=libx265", "av1=libsvtav1", "prores=prores_ks"}));
  EXPECT_EQ(answer.at(0), Json({{"codec", "h264"},
                                {"label", "H.264"},
                                {"nvenc", "h264_nvenc"},
                                {"encoder", "libx264"},
                                {"container", "mp4"}}));
  EXPECT_EQ(answer.at(3).at("container"), "mov");
  // One that passes the one-frame check runs NVENC, as its export then does.
  MediaFixture with;
  with.fake_ffmpeg(kRecordingFfmpeg);
  EXPECT_EQ(encoders_answered(*with.harness().call("export_encoders")),
            (std::vector<std::string>{"h264=h264_nvenc", "hevc=hevc_nvenc", "av1=av1_nvenc", "prores=prores_ks"}));
}

// Level 0, the best the scale offers, is asked of the encoders as their finest lossy level: x264 would
// turn lossless at 0 and refuse the high profile.
TEST(VideoExport, QualityZeroEncodesAtTheFinestLevel) {
  MediaFixture fx;
  const auto source = fx.dir() / "clip.mp4";
  test::make_clip(source, {.width = 64, .height = 64, .seconds = 0.5});
  // Both spellings mean zero, so the special level has to go by the number and not by the text
  // "0".
  for (const char* zero : {"0", "+00"}) {
    auto out = fx.harness().call("export_video", request(source.string(), "h264", 0, 0, zero));
    ASSERT_TRUE(out.ok()) << zero << ": " << out.error();
    EXPECT_EQ(test::probe_field(std::string(*out), "v:0", "profile"), "High");
  }
  const auto ffmpeg = fx.fake_ffmpeg(kRecordingFfmpeg);
  ASSERT_TRUE(fx.harness().call("export_video", request(source.string(), "av1", 0, 0, "0")).ok());
  // To NVENC a -cq of 0 means automatic, so the finest level it can be asked for is 1.
  EXPECT_NE(read_file_bytes(ffmpeg.parent_path() / "args.txt")->find("\n-cq\n1\n"), std::string::npos);
}

// The text goes through a shell, so callers quote their own filters. A failed assertion here ends
// only this helper and the calling test goes on; callers check the clip before they rely on it.
void ffmpeg(const std::string& args) { ASSERT_EQ(std::system(("ffmpeg -v error -y " + args).c_str()), 0) << args; }

// A second of black that flashes white for 0.1 s at each whole second from 1 on, and beeps with
// it; `picture` sets the frames, after "color=c=black:s=160x120:".
void make_flashes(const fs::path& path, const std::string& picture) {
  // Multiplying the conditions joins them as "and"; gte(t,0.9) keeps the start dark and silent.
  // The 0.001 catches a frame whose time rounds to just under the second: 0.9995 becomes 1.0005,
  // whose remainder 0.0005 is below 0.1. Passthrough keeps the gaps between frames, which a
  // constant rate would fill with copies.
  ffmpeg("-f lavfi -i \"color=c=black:s=160x120:" + picture +
         ",drawbox=c=white:t=fill:enable='gte(t,0.9)*lt(mod(t+0.001,1),0.1)'\" -f lavfi -i "
         "\"aevalsrc='gte(t,0.9)*lt(mod(t,1),0.05)*sin(2*PI*1000*t)':s=48000:d=4\" -fps_mode passthrough "
         "-c:v libx264 -c:a aac -shortest " +
         path.string());
}

// The times, in seconds, at which the picture turns bright.
std::vector<double> flash_times(const fs::path& file) {
  // signalstats measures each frame's mean brightness and metadata prints it to standard output,
  // the frame's time ahead of its value. A run that fails gives no times, which the callers' count
  // check then catches.
  const auto out =
      run_capture("ffmpeg", {"-v", "error", "-i", file.string(), "-an", "-vf",
                             "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", "-f", "null", "-"});
  std::vector<double> times;
  double time = 0;
  bool bright = false;
  for (const auto& line : split_white_space(out.value_or(""))) {
    if (line.starts_with("pts_time:")) time = std::stod(std::string(line.substr(9)));
    if (!line.starts_with("lavfi.signalstats.YAVG=")) continue;
    // 9 and 23 are the lengths of the two prefixes. In video range black is near 16 and white near
    // 235, so 100 parts them with room for coding loss.
    const bool now = std::stod(std::string(line.substr(23))) > 100;
    // Only the step from dark to bright is noted, so a flash of three frames counts once.
    if (now && !bright) times.push_back(time);
    bright = now;
  }
  return times;
}

// The times, in seconds, at which the sound turns loud after a quiet stretch.
std::vector<double> beep_times(const fs::path& file) {
  constexpr int kRate = 48000;
  const auto out = run_tool("ffmpeg", {"-v", "error", "-i", file.string(), "-vn", "-ac", "1", "-ar",
                                       std::to_string(kRate), "-f", "s16le", "-"});
  // Raw samples carry no times and count from zero, so the stream's start is added back. Without
  // it a sound track that starts late would look in time.
  const double start = std::atof(test::probe_field(file, "a:0", "start_time").c_str());
  std::vector<double> times;
  const std::string samples = out ? out->out : "";
  size_t quiet_since = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    // Samples come low byte first: 0x40 then 0x1F make 0x1F40, which is 8000. The casts to uint8_t
    // keep a negative char from spreading its sign over the other byte.
    const int16_t value = int16_t(uint8_t(samples[i]) | uint8_t(samples[i + 1]) << 8);
    if (std::abs(value) < 8000) continue;
    // quiet_since is the index of the last loud sample. A tone dips below the threshold at each
    // crossing of zero, for a few samples only; a gap of more than 9600 samples, 0.2 s, marks a
    // new beep. The first loud sample counts even when it comes sooner than that.
    if (i / 2 - quiet_since > kRate / 5 || times.empty()) times.push_back(start + double(i / 2) / kRate);
    quiet_since = i / 2;
  }
  return times;
}

void expect_near_each(const std::vector<double>& actual, const std::vector<double>& expected, double within,
                      const std::string& what) {
  // A different count ends the comparison here, before an index could pass the end of the shorter
  // list.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], within) << what << " " << i;
}

TEST(VideoExport, AKeptRateKeepsEachFrameAtItsTimeAndAChosenOneLosesNoLastFrame) {
  MediaFixture fx;
  // A phone's variable rate: 30 frames a second, every tenth one missing, 108 in all.
  const auto variable = fx.dir() / "phone.mp4";
  // Frames 5, 15, 25 and so on are dropped: 12 of the 120, which leaves 108. Frames 30, 60 and 90,
  // where the flashes start, are kept. The doubled backslash reaches ffmpeg as one and keeps the
  // comma from ending the filter.
  make_flashes(variable, "r=30:d=4,select='not(eq(mod(n\\,10)\\,5))'");
  ASSERT_EQ(test::probe_field(variable, "v:0", "nb_frames"), "108");
  const auto steady = fx.dir() / "steady.mp4";
  make_flashes(steady, "r=24:d=3");
  const std::vector<double> seconds = {1, 2, 3};
  auto& h = fx.harness();

  const auto kept = h.call("export_video", request(variable.string(), "h264", 0, 0, "20"));
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(test::probe_field(std::string(*kept), "v:0", "nb_frames"), "108");
  // 2 ms is far below the 33 ms between frames, so a flash moved by a single frame fails.
  expect_near_each(flash_times(std::string(*kept)), seconds, 0.002, "kept flashes");
  expect_near_each(beep_times(std::string(*kept)), seconds, 0.002, "kept beeps");

  // The same rate loses no frame, and a new one ends with the sound, its flashes on their beeps.
  const auto same = h.call("export_video", request(steady.string(), "h264", 24, 0, "20"));
  ASSERT_TRUE(same.ok()) << same.error();
  // 24 frames a second for 3 seconds make 72.
  EXPECT_EQ(test::probe_field(std::string(*same), "v:0", "nb_frames"), "72");
  const auto converted = h.call("export_video", request(variable.string(), "h264", 25, 0, "20"));
  ASSERT_TRUE(converted.ok()) << converted.error();
  const fs::path out = std::string(*converted);
  EXPECT_EQ(test::probe_field(out, "v:0", "r_frame_rate"), "25/1");
  // A frame lasts 0.04 s at 25 a second, so the picture may end, and a flash may start, up to one
  // frame off. The sound is not resampled in time and keeps the narrow limit.
  EXPECT_NEAR(std::atof(test::probe_field(out, "v:0", "duration").c_str()), 4.0, 0.041);
  expect_near_each(flash_times(out), seconds, 0.041, "converted flashes");
  expect_near_each(beep_times(out), seconds, 0.002, "converted beeps");
}

// How many levels the middle row of a file's first picture holds, read at 10 bits.
size_t row_levels(const fs::path& file, int width, int height) {
  // gray10le stores a sample in two bytes, low byte first. For 256 by 64 the middle row starts at
  // 32 * 256 * 2 = 16384. A failed or short run yields few levels or none, which fails the
  // callers' lower limit.
  const auto out = run_tool("ffmpeg", {"-v", "error", "-i", file.string(), "-frames:v", "1", "-vf", "format=gray10le",
                                       "-f", "rawvideo", "-"});
  std::set<int> levels;
  const size_t row = size_t(height / 2) * width * 2;
  for (int x = 0; out && row + 2 * x + 1 < out->out.size() && x < width; ++x)
    levels.insert(uint8_t(out->out[row + 2 * x]) | uint8_t(out->out[row + 2 * x + 1]) << 8);
  return levels.size();
}

TEST(VideoExport, TenBitHdrKeepsItsBitsAndTagsWhereTheCodecTakesThem) {
  MediaFixture fx;
  // As phones record HDR: 10 bits, PQ, bt2020. Its gradient holds 128 levels, which 8 bits make 32.
  const auto source = fx.dir() / "hdr.mp4";
  // X/2 runs from 0 to 127, so the values go from 400 to 527; 8 bits merge four neighbours into
  // one, 100 to 131. The limit of 100 lies well above those 32 levels and leaves room for what
  // lossy coding blurs.
  ffmpeg(
      "-f lavfi -i \"color=c=gray:s=256x64:d=1,format=yuv420p10le,geq=lum='400+X/2':cb=512:cr=512\" "
      "-c:v libx265 -crf 4 -x265-params log-level=error -pix_fmt yuv420p10le -color_primaries bt2020 "
      "-color_trc smpte2084 -colorspace bt2020nc " +
      source.string());
  ASSERT_GT(row_levels(source, 256, 64), 100u);
  // h264 is written at 8 bits, so its levels are not counted, but the HDR tags must stay on it
  // too.
  for (const auto& [codec, format] : {std::pair{"hevc", "yuv420p10le"}, {"av1", "yuv420p10le"}, {"h264", "yuv420p"}}) {
    const auto out = fx.harness().call("export_video", request(source.string(), codec, 0, 0, "10"));
    ASSERT_TRUE(out.ok()) << codec << ": " << out.error();
    const fs::path file = std::string(*out);
    EXPECT_EQ(test::probe_field(file, "v:0", "pix_fmt"), format) << codec;
    EXPECT_EQ(test::probe_field(file, "v:0", "color_transfer"), "smpte2084") << codec;
    EXPECT_EQ(test::probe_field(file, "v:0", "color_primaries"), "bt2020") << codec;
    // The pair holds plain char pointers; without the std::string this would compare addresses and
    // not text.
    if (codec != std::string("h264")) EXPECT_GT(row_levels(file, 256, 64), 100u) << codec;
  }
}

TEST(VideoExport, FailedRunsLeaveNoFile) {
  MediaFixture fx;
  fx.fake_ffmpeg(kRecordingFfmpeg);
  const auto source = fx.dir().write("in.mp4", "x");
  test::ScopedEnv env;
  // FAKE_EXIT is not set, so ffmpeg ends with status 0 and leaves an empty file: that alone is a
  // failure. Its 400 letters are cut to 300 in the answer.
  env.set("FAKE_EMPTY", "1").set("FAKE_ERR", std::string(400, 'e'));
  EXPECT_EQ(fx.harness().call("export_video", request(source.string(), "prores", 0, 0, "1")).error(),
            "ffmpeg: " + std::string(300, 'e'));
  // Now the file has content but the status is 1, so a file that looks finished must be thrown
  // away as well.
  env.set("FAKE_EMPTY", "0").set("FAKE_EXIT", "1").set("FAKE_ERR", "bad");
  EXPECT_EQ(fx.harness().call("export_video", request(source.string(), "prores", 0, 0, "1")).error(), "ffmpeg: bad\n");
  // Killed, it says nothing: the failure says what happened instead.
  env.set("FAKE_EXIT", "0").set("FAKE_ERR", std::nullopt).set("FAKE_KILLED", "1");
  EXPECT_EQ(fx.harness().call("export_video", request(source.string(), "prores", 0, 0, "1")).error(),
            "ffmpeg stopped before it finished (killed)");
  env.set("FAKE_KILLED", std::nullopt);
  // After three failures the folder exists and holds nothing, neither an export nor a hidden file.
  EXPECT_TRUE(fs::is_empty(fx.output() / "exports"));
  fs::remove(fx.dir() / "data/ffmpeg/ffmpeg");
  // With the script removed and a PATH that leads to no ffmpeg, the tool itself is what is not
  // found.
  env.set("PATH", (fx.dir() / "empty").string());
  EXPECT_EQ(fx.harness().call("export_video", request(source.string(), "prores", 0, 0, "1")).kind(),
            FailureKind::not_found);
}

TEST(VideoExport, SourcesThatAreNoFilesAndPlantedFolderLinksAreRefused) {
  MediaFixture fx;
  fx.fake_ffmpeg(kRecordingFfmpeg);
  const auto source = fx.dir().write("in.mp4", "x");
  const auto fifo = fx.dir() / "pipe.mp4";
  // Opening a pipe that has no writer would block, so this kind of source has to be refused and
  // not read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto& h = fx.harness();
  EXPECT_EQ(h.call("export_video", request(fifo.string(), "prores", 0, 0, "1")).error(),
            "source is not a regular file");
  // Shots are counted from 1 in the message, so the second path is shot 2.
  EXPECT_EQ(h.call("concat_videos", {{"paths", {source.string(), fifo.string()}}, {"name", "n"}}).error(),
            "shot 2: not a regular file");

  // Links named like the program's own folders must not lead its writes out of the output folder.
  const struct {
    const char* folder;
    // An array of two, the call's name and then its arguments. It does not turn into an object,
    // because its first element is a plain string.
    Json call;
  } planted[] = {
      {"exports", {"export_video", request(source.string(), "prores", 0, 0, "1")}},
      {"storyboards", {"concat_videos", {{"paths", {source.string()}}, {"name", "n"}}}},
  };
  for (const auto& p : planted) {
    const auto elsewhere = fx.dir().mkdir(std::string("elsewhere-") + p.folder);
    // No export has succeeded yet, so the output folder may not exist, and the link needs it as
    // its parent.
    fs::create_directories(fx.output());
    fs::create_directory_symlink(elsewhere, fx.output() / p.folder);
    EXPECT_EQ(h.call(p.call[0], p.call[1]).error(), "outside output folder") << p.folder;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << p.folder;
  }
}

}  // namespace
}  // namespace zorv
