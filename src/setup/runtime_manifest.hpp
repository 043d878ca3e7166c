#pragma once
// The update service's runtime manifest: which pack to fetch for this platform.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace zorv {

// The Windows pack sits under "runtime"; this program runs a Linux x86-64 build of it.
inline constexpr const char* kRuntimeManifestMember = "runtime_linux";

struct RuntimePack {
  std::string version;  // the manifest's top-level version, "0" when it has none
  std::string url;
  std::string sha256;
  std::optional<nlohmann::json> parts;  // an array: the pack in parts, fetched beside `url`
};

/** Reads the manifest's body; the error texts are the ones the setup shows. */
Result<RuntimePack> parse_runtime_manifest(std::string_view body);

/** The url up to, not including, its last "/" (empty when it has none). */
std::string runtime_parts_base(const std::string& url);

/** A part name must be text with neither a slash nor a backslash. */
std::optional<std::string> runtime_part_name(const nlohmann::json& element);

/** Fetches the manifest (https, also after redirects; or plain http on this machine) and reads it. */
Result<RuntimePack> fetch_runtime_manifest(const std::string& manifest_url);

}  // namespace zorv
