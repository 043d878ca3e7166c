#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "cloud/cloud_world.hpp"
#include "core/base64.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::CloudStandin;
using test::CloudWorld;
using test::files_containing;
using test::reply;

// Both keys go through every place a run writes to: outputs, the job record, the logs, the stand-in's
// own request log, and the temporary folder. None of them may hold a key afterwards.
TEST(CloudKeysOnDisk, NoKeyIsWrittenAnywhereByEitherCommand) {
  const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(2);
  CloudWorld w;
  const std::string image_key = w.key + "-image", video_key = w.key + "-video";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string mp4 = std::string(
                              "\0\0\0\x18"
                              "ftypisom",
                              12) +
                          "frames";
  {
    CloudStandin standin({{"routes",
                           {{"POST /v1/images/generations",
                             {reply(200, nlohmann::json{{"data", {{{"b64_json", encode_base64(png)}}}}}.dump())}}}}},
                         "Bearer " + image_key);
    ASSERT_EQ(*w.h.call("cloud_key", {{"key", image_key}}), true);
    EXPECT_TRUE(w.h.call("cloud_generate", {{"prompt", "p"}, {"size", "1024x1024"}, {"project", "K"}}).ok());
  }
  {
    CloudStandin standin(
        {{"routes",
          {{"POST /v2/text-to-video", {reply(200, R"({"id":"sweep"})")}},
           {"GET /v2/text-to-video/sweep",
            {reply(200, R"({"status":"completed","result":{"video_url":"https://cdn.ltx.video/sweep.mp4"}})")}},
           {"GET /sweep.mp4", {{{"status", 200}, {"body_b64", encode_base64(mp4)}}}}}}},
        "Bearer " + video_key);
    ASSERT_EQ(*w.h.call("cloud_video_key", {{"key", video_key}}), true);
    EXPECT_TRUE(w.h.call("cloud_generate_video", {{"prompt", "p"},
                                                  {"seconds", 6},
                                                  {"model", "ltx-2-5-fast"},
                                                  {"resolution", "720x720"},
                                                  {"project", "K"}})
                    .ok());
  }
  EXPECT_TRUE(fs::exists(w.output() / "projects/K/Zorv_LTX_sweep.mp4"));
  EXPECT_TRUE(fs::exists(w.product / "logs/ltx-job-sweep.json"));

  // The key prefix is unique to this run, so any hit is ours.
  for (const auto& folder : {w.product, w.data, fs::temp_directory_path()})
    EXPECT_THAT(files_containing(folder, w.key, started), testing::IsEmpty()) << folder;
  w.dir.write("control/planted.txt", "x" + w.key + "x");  // the sweep itself finds a planted key
  EXPECT_EQ(files_containing(w.dir.path(), w.key, started).size(), 1u);
}

}  // namespace
}  // namespace zorv
