#pragma once
#include <nlohmann/json.hpp>

namespace zorv {

// Ordered, so records and event payloads keep the key order the interface documents.
using Json = nlohmann::ordered_json;

}  // namespace zorv
