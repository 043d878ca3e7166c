#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <regex>

#include "core/text.hpp"
#include "cloud/cloud_world.hpp"
#include "core/base64.hpp"
#include "core/files.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::CloudStandin;
using test::CloudWorld;
using test::reply;

// The eight signature bytes are real and the rest is filler, yet this is saved as a good image, so
// success here depends on the signature and not on decodable picture data.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR-and-the-rest";
const std::string kRoute = "POST /v1/images/generations";

// The braces build an object holding an array of one object: {"data":[{"b64_json":"..."}]}.
nlohmann::json image_answer(const std::string& bytes) { return {{"data", {{{"b64_json", encode_base64(bytes)}}}}}; }

// The route maps to a list holding the single reply `r`.
nlohmann::json scenario(const nlohmann::json& r) { return {{"routes", {{kRoute, {r}}}}}; }

Answer generate(CloudWorld& w, const std::string& prompt, const std::string& size = "1024x1024",
                const std::string& project = "") {
  return w.h.call("cloud_generate", {{"prompt", prompt}, {"size", size}, {"project", project}});
}

TEST(CloudImage, InputChecksComeBeforeAnyRequest) {
  CloudWorld w;
  CloudStandin standin(scenario(reply(200, image_answer(kPng).dump())), "Bearer " + w.key);
  std::string long_prompt;
  // Each character is two bytes in UTF-8, so a limit counted in bytes would already refuse this
  // text.
  for (int i = 0; i < 16000; ++i) long_prompt += "\u00e9";  // 32,000 bytes, 16,000 characters

  w.h.state.cloud_keys[CloudService::Images].key = w.key;
  EXPECT_EQ(test::outcome(generate(w, " \t\n ")), "invalid_input: Enter a valid prompt");
  // One more character makes 16,001, just over the limit.
  EXPECT_EQ(test::outcome(generate(w, long_prompt + "a")), "invalid_input: Enter a valid prompt");
  // Sizes are matched exactly: neither a capital X nor a leading space is forgiven.
  EXPECT_EQ(test::outcome(generate(w, "a cat", "1024X1024")), "unsupported: Unsupported cloud image size");
  EXPECT_EQ(test::outcome(generate(w, "a cat", " 1024x1024")), "unsupported: Unsupported cloud image size");
  // With the key gone, the prompt of exactly 16,000 characters gets as far as the key error, which
  // shows that it passed the prompt check.
  w.h.state.cloud_keys[CloudService::Images].key.clear();
  EXPECT_EQ(test::outcome(generate(w, long_prompt)), "not_found: Connect an OpenAI API key in Settings first.");
  EXPECT_TRUE(standin.requests().empty());
}

TEST(CloudImage, SendsTheContractOnceAndSavesThePngInTheProjectFolder) {
  CloudWorld w;
  CloudStandin standin(scenario(reply(200, image_answer(kPng).dump())), "Bearer " + w.key);
  // The key goes in with spaces around it, and the bearer header checked below must carry it
  // without them.
  ASSERT_EQ(*w.h.call("cloud_key", {{"key", "  " + w.key + " "}}), true);

  // Outer spaces, quotes, the newline and the accented letter must all reach the service
  // unchanged; only a prompt of nothing but whitespace is refused.
  const auto answer = generate(w, "  a \"quoted\"\nline \u00e9 ", "1536x1024", "Client A");
  ASSERT_TRUE(answer.ok()) << answer.error();
  const std::string filename = (*answer)["filename"];
  EXPECT_TRUE(std::regex_match(filename, std::regex("Zorv_Cloud_[1-9][0-9]{18}\\.png"))) << filename;
  // The JSON library keeps object keys sorted, so comparing the dumped text is stable. The space
  // in "Client A" becomes an underscore in the folder name.
  EXPECT_EQ(answer->dump(), R"({"filename":")" + filename + R"(","subfolder":"projects/Client_A","type":"output"})");
  EXPECT_EQ(*read_file_bytes(w.output() / "projects/Client_A" / filename), kPng);

  const auto requests = standin.requests();
  // Asserted rather than expected, because the next line indexes the first request.
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["path"], "/v1/images/generations");
  EXPECT_EQ(r["host"], "api.openai.com");
  EXPECT_EQ(r["body"],
            "{\"model\":\"gpt-image-1.5\",\"n\":1,\"output_format\":\"png\",\"prompt\":\"  a \\\"quoted\\\"\\nline "
            "\u00e9 \",\"size\":\"1536x1024\"}");
  std::vector<std::string> headers;
  for (const auto& h : r["headers"]) headers.push_back(h[0].get<std::string>() + ": " + h[1].get<std::string>());
  // `ElementsAre` fixes both order and number, so one added header fails the test. The length is
  // counted in bytes, with the accented letter as two.
  EXPECT_THAT(headers, testing::ElementsAre("Host: api.openai.com", "Accept: */*", "authorization: <expected>",
                                            "content-type: application/json",
                                            "Content-Length: " + std::to_string(r["body"].get<std::string>().size())));
  EXPECT_THAT(w.key_on_disk(), testing::IsEmpty());
}

TEST(CloudImage, EveryFailureAfterTheKeyIsOneRequestAndNoFile) {
  const std::string jpeg("\xff\xd8\xff\xe0JFIF-data", 13);
  // A 401 whose body is cut short still reports its status, while a cut 200 is a network error
  // because its body is needed. Base64 is read strictly: a line break or the URL-safe characters
  // `-` and `_` are refused. The last case has seven of the eight signature bytes.
  const struct {
    nlohmann::json reply;
    std::string error;
  } cases[] = {
      {{{"drop", true}},
       "network: Cloud connection failed. A submitted request may still have been billed; no automatic "
       "retry was sent."},
      {reply(401, R"({"error":"bad key"})"), "refused: Cloud returned HTTP 401. Check API credits and access."},
      {reply(500, ""), "refused: Cloud returned HTTP 500. Check API credits and access."},
      {{{"status", 401}, {"body", "cut short"}, {"cut_after", 2}},
       "refused: Cloud returned HTTP 401. Check API credits and access."},
      {{{"status", 200}, {"body", image_answer(kPng).dump()}, {"cut_after", 10}}, "network: Invalid cloud response"},
      {reply(200, "<html>not json</html>"), "engine_unreadable: Invalid cloud response"},
      {reply(200, "{}"), "engine_unreadable: Cloud returned no image"},
      {reply(200, R"({"data":{}})"), "engine_unreadable: Cloud returned no image"},
      {reply(200, R"({"data":[]})"), "engine_unreadable: Cloud returned no image"},
      {reply(200, R"({"data":[{"url":"https://x"}]})"), "engine_unreadable: Cloud returned no image"},
      {reply(200, R"({"data":[{"b64_json":5}]})"), "engine_unreadable: Cloud returned no image"},
      {reply(200, R"({"data":[{"b64_json":"iVBO\nRw=="}]})"), "engine_unreadable: Invalid cloud image"},
      {reply(200, R"({"data":[{"b64_json":"iVBORw-_"}]})"), "engine_unreadable: Invalid cloud image"},
      {reply(200, image_answer(jpeg).dump()), "engine_unreadable: Unexpected cloud image format"},
      {reply(200, image_answer(kPng.substr(0, 7)).dump()), "engine_unreadable: Unexpected cloud image format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    CloudWorld w;
    CloudStandin standin(scenario(c.reply), "Bearer " + w.key);
    w.h.state.cloud_keys[CloudService::Images].key = w.key;
    EXPECT_EQ(test::outcome(generate(w, "a cat")), c.error);
    // Exactly one, even after a dropped connection: a silent retry could bill the user twice.
    EXPECT_EQ(standin.requests().size(), 1u);
    // Not even an empty output folder may be left behind.
    EXPECT_FALSE(fs::exists(w.output()));
  }
}

// Unlike the dropped connection above, nothing was submitted here, so the message can rule out a
// charge instead of warning of one.
TEST(CloudImage, AConnectionRefusedBeforeTheRequestWentOutSaysNothingWasBilled) {
  CloudWorld w;
  test::UnreachableService unreachable;
  w.h.state.cloud_keys[CloudService::Images].key = w.key;
  EXPECT_EQ(test::outcome(generate(w, "a cat")),
            "network: Cloud connection failed before the request was sent, so nothing was billed. Check the network.");
  EXPECT_FALSE(fs::exists(w.output()));
}

TEST(CloudImage, SavesIntoTheEngineOutputFolderOfADataFolderBackend) {
  CloudWorld w(/*comfy_backend=*/false);
  CloudStandin standin(scenario(reply(200, image_answer(kPng).dump())), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Images].key = w.key;
  // This project name has no usable part left after cleaning, so the subfolder is empty and the
  // file lands directly in the output folder instead of climbing out of it.
  const auto answer = generate(w, "a cat", "1024x1536", " /.. ");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["subfolder"], "");
  EXPECT_EQ(w.output(), w.data / "output");
  EXPECT_EQ(*read_file_bytes(w.data / "output" / (*answer)["filename"].get<std::string>()), kPng);
}

TEST(CloudImage, NoBackendFolderKeepsNothing) {
  CloudWorld w;
  // Without this marker file the backend counts as unavailable, although its folder is still
  // there.
  fs::remove(w.backend / "runtime.ready");
  CloudStandin standin(scenario(reply(200, image_answer(kPng).dump())), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Images].key = w.key;
  EXPECT_EQ(test::outcome(generate(w, "a cat")), "not_found: Private backend unavailable");
  EXPECT_FALSE(fs::exists(w.backend / "ComfyUI/output"));
}

TEST(CloudImage, AnUnwritableOutputFolderAnswersTheSystemText) {
  CloudWorld w;
  // A plain file takes the place of the `projects` folder, so the project folder "P" can't be
  // created beneath it.
  w.dir.write("product/backend/ComfyUI/output/projects", "a file where the folder goes");
  CloudStandin standin(scenario(reply(200, image_answer(kPng).dump())), "Bearer " + w.key);
  w.h.state.cloud_keys[CloudService::Images].key = w.key;
  const auto answer = generate(w, "a cat", "1024x1024", "P");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.kind(), FailureKind::not_a_folder);
  // The message names the path that blocks the save, `projects`, and not the deeper folder that
  // was asked for.
  EXPECT_EQ(answer.error(), path_text(w.output() / "projects") + " is not a folder.");
}

}  // namespace
}  // namespace zorv
