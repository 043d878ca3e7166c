#pragma once
#include <filesystem>
#include <string_view>

namespace zorv::webshell {

/** The content type for a file name's extension (any case); "application/octet-stream" when unknown. */
std::string_view mime_type_for(const std::filesystem::path& name);

}  // namespace zorv::webshell
