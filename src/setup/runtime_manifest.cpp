/*
 * Turns the update service's manifest into the pack description that the runtime installation
 * works from. Fetching checks the address, picks the transport by scheme and hands the body to the
 * parser, which stops at the first required member that is missing or of the wrong type. The two
 * small helpers serve a pack split in parts: the installer joins the base, a slash and a part name
 * into each download address.
 */
#include "setup/runtime_manifest.hpp"

#include "net/json_answer.hpp"
#include "net/service_address.hpp"
#include "setup/downloader.hpp"

namespace zorv {

Result<RuntimePack> parse_runtime_manifest(std::string_view body) {
  const auto read =
      net::read_json_answer(body, fail(FailureKind::invalid_input, "", "The manifest is not valid JSON."));
  if (!read) return read.failure();
  const auto& doc = *read;
  if (!doc.is_object() || !doc.contains(kRuntimeManifestMember))
    return fail(FailureKind::not_found, kRuntimeManifestMember, "The manifest has no runtime pack yet.");
  const auto& runtime = doc[kRuntimeManifestMember];
  if (!runtime.is_object() || !runtime.contains("url") || !runtime["url"].is_string())
    return fail(FailureKind::invalid_input, "url", "The manifest runtime has no url.");
  if (!runtime.contains("sha256") || !runtime["sha256"].is_string())
    return fail(FailureKind::invalid_input, "sha256", "The manifest runtime has no sha256.");
  RuntimePack pack;
  const auto version = doc.find("version");
  // A missing or non-text version is no failure; the installer then writes "0" into its marker.
  pack.version = version != doc.end() && version->is_string() ? version->get<std::string>() : "0";
  pack.url = runtime["url"].get<std::string>();
  pack.sha256 = runtime["sha256"].get<std::string>();
  // Anything but an array leaves parts unset, and the pack is then fetched whole from url.
  if (const auto parts = runtime.find("parts"); parts != runtime.end() && parts->is_array()) pack.parts = *parts;
  return pack;
}

std::string runtime_parts_base(const std::string& url) {
  // For example, packs/linux/runtime.tar gives packs/linux.
  const size_t slash = url.rfind('/');
  return slash == std::string::npos ? std::string() : url.substr(0, slash);
}

std::optional<std::string> runtime_part_name(const nlohmann::json& element) {
  if (!element.is_string()) return std::nullopt;
  auto name = element.get<std::string>();
  // With separators refused, a name adds just one path element to the base.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return std::nullopt;
  return name;
}

Result<RuntimePack> fetch_runtime_manifest(const std::string& manifest_url) {
  // The manifest decides which code the engines will run: https, or plain http only from this machine.
  if (!net::is_allowed_service_url(manifest_url)) return fail(FailureKind::unsupported, manifest_url, kHttpsOnlyText);
  const TextSource source{"The update service", "The manifest"};
  auto fetched = net::is_plain_http(manifest_url) ? fetch_text_over_loopback_http(manifest_url, source)
                                                  : fetch_text_over_https(manifest_url, source);
  if (!fetched) return fetched.failure();
  return parse_runtime_manifest(*fetched);
}

}  // namespace zorv
