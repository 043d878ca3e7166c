#pragma once
// A service's answer read as JSON: the caller words what could not be read; where the text breaks
// off, in the JSON library's own wording, is kept for the app log only.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace zorv::net {

/** The body as one JSON value; otherwise `unreadable`, its detail saying where the body stops being JSON. */
Result<nlohmann::json> read_json_answer(std::string_view body, Failure unreadable);

}  // namespace zorv::net
