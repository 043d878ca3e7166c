#pragma once
// One image from the OpenAI image API, saved as a PNG in the output folder.
#include <string>

#include "commands/call.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"
#include "shell/app_state.hpp"

namespace zorv::cloud {

inline constexpr const char* kOpenAiImagesUrl = "https://api.openai.com/v1/images/generations";

struct ImageJob {
  std::string prompt;
  std::string size;
  std::string project;
};

/** The prompt and size checks, made before the key is looked at. */
Result<void> check_image_job(const ImageJob& job);

/** The one paid request: the body members in the order the service documents. */
net::HttpRequest image_request(const ImageJob& job, const std::string& key);

/** The decoded PNG from the service's answer, or the text telling what was wrong with it. */
Result<std::string> image_from_answer(const std::string& body);

/** Checks, asks the service once, saves the PNG and answers its OutputItem. */
Result<Json> generate_cloud_image(AppState& state, const ImageJob& job);

}  // namespace zorv::cloud
