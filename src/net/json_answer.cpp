#include "net/json_answer.hpp"

namespace zorv::net {

Result<nlohmann::json> read_json_answer(std::string_view body, Failure unreadable) {
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    unreadable.detail = "not valid JSON (byte " + std::to_string(e.byte) + "): " + e.what();
  } catch (const nlohmann::json::exception& e) {  // a number too large for a double, say
    unreadable.detail = std::string("not valid JSON: ") + e.what();
  }
  return unreadable;
}

}  // namespace zorv::net
