/*
 * Makes one paid picture request and turns the answer into a saved PNG. generate_cloud_image runs
 * the free checks first (job, then key), sends once, sorts the reply into its failures, and hands
 * a whole body to image_from_answer. The folder, the file name and the write come only after the
 * picture has been decoded and recognized, so a bad answer leaves no file. A failing step ends the
 * run at once with its own failure.
 */
#include "cloud/openai_images.hpp"

#include <array>

#include "cloud/cloud_keys.hpp"
#include "cloud/cloud_output.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/output_item.hpp"
#include "cloud/project_folders.hpp"
#include "core/base64.hpp"
#include "core/files.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "net/json_answer.hpp"

namespace zorv::cloud {
namespace {

// In bytes, not characters: a prompt of two-byte letters reaches the limit at 16,000 of them.
constexpr size_t kMaxPromptBytes = 32000;
constexpr long kTimeoutMs = 600 * 1000;
constexpr uint64_t kAnswerLimit = 64 << 20;  // one picture in Base64 inside the answer
constexpr std::array<std::string_view, 3> kSizes = {"1024x1024", "1536x1024", "1024x1536"};
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The service's answer is not the picture asked for.
Failure unreadable(std::string text) { return fail(FailureKind::engine_unreadable, kOpenAiImagesUrl, std::move(text)); }

}  // namespace

Result<void> check_image_job(const ImageJob& job) {
  if (trim(job.prompt).empty() || job.prompt.size() > kMaxPromptBytes)
    return fail(FailureKind::invalid_input, "prompt", "Enter a valid prompt");
  for (auto size : kSizes)
    if (job.size == size) return {};
  return fail(FailureKind::unsupported, job.size, "Unsupported cloud image size");
}

net::HttpRequest image_request(const ImageJob& job, const std::string& key) {
  const nlohmann::json body = {
      {"model", "gpt-image-1.5"}, {"n", 1}, {"output_format", "png"}, {"prompt", job.prompt}, {"size", job.size}};
  net::HttpRequest request;
  request.method = "POST";
  request.url = kOpenAiImagesUrl;
  request.headers = {authorization_header(key), "content-type: application/json"};
  // Invalid UTF-8 in the prompt becomes U+FFFD here; with the default handler dump would throw.
  request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  request.timeout_ms = kTimeoutMs;
  request.max_body_bytes = kAnswerLimit;
  return request;
}

Result<std::string> image_from_answer(const std::string& body) {
  const auto answer = net::read_json_answer(body, unreadable("Invalid cloud response"));
  if (!answer) return answer.failure();
  const nlohmann::json* b64 = nullptr;
  // find answers end() for anything but an object, so odd shapes fall through to the failure
  // below. Emptiness is tested first because front() on an empty array is undefined.
  if (const auto data = answer->find("data"); data != answer->end() && data->is_array() && !data->empty())
    if (const auto found = data->front().find("b64_json"); found != data->front().end() && found->is_string())
      b64 = &*found;
  if (!b64) return unreadable("Cloud returned no image");
  // b64 points into `answer`, which has to stay alive until the decoding is done.
  auto bytes = decode_base64(b64->get_ref<const std::string&>());
  if (!bytes) return unreadable("Invalid cloud image");
  // Only the signature is compared; the picture data behind it is not examined.
  if (bytes->size() < kPngSignature.size() || std::string_view(*bytes).substr(0, 8) != kPngSignature)
    return unreadable("Unexpected cloud image format");
  return bytes;
}

Result<Json> generate_cloud_image(AppState& state, const ImageJob& job) {
  if (auto checked = check_image_job(job); !checked) return checked.failure();
  auto key = copy_key(state, CloudService::Images);
  if (!key) return key.failure();
  if (key->empty())
    return fail(FailureKind::not_found, "OpenAI API key", "Connect an OpenAI API key in Settings first.");

  const auto reply = send_once(image_request(job, *key));
  // Without a head there is no status to judge, so both NoHead cases come before success(), which
  // would otherwise word them as an HTTP refusal.
  if (reply.reply == Reply::NoHead && !reply.sent)
    return fail(reply.failure, kOpenAiImagesUrl,
                "Cloud connection failed before the request was sent, so nothing was billed. Check the network.");
  if (reply.reply == Reply::NoHead)
    return fail(
        reply.failure, kOpenAiImagesUrl,
        "Cloud connection failed. A submitted request may still have been billed; no automatic retry was sent.");
  // Tested before the body's state, so an error status is reported even when its body was cut
  // short.
  if (!reply.success())
    return fail(FailureKind::refused, kOpenAiImagesUrl,
                "Cloud returned HTTP " + std::to_string(reply.status) + ". Check API credits and access.");
  // A body over the limit counts as cut short too, so it is picked out first to get its own text.
  if (reply.too_large())
    return fail(FailureKind::too_large, kOpenAiImagesUrl,
                "The cloud's answer is larger than " + size_text(kAnswerLimit));
  if (reply.reply == Reply::CutShort) return fail(reply.failure, kOpenAiImagesUrl, "Invalid cloud response");
  auto png = image_from_answer(reply.body);
  if (!png) return png.failure();

  OutputItem item;
  item.subfolder = project_subfolder(job.project);
  auto folder = cloud_output_folder(item.subfolder);
  if (!folder) return folder.failure();
  // Pictures saved at different moments get different names, so a later one does not replace an
  // earlier one.
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  item.filename = "Zorv_Cloud_" + *stamp + ".png";
  if (auto written = write_file_atomic(*folder / item.filename, *png); !written) return written.failure();
  return output_item_json(item);
}

}  // namespace zorv::cloud
