#include "webshell/call_arguments.hpp"

#include <string>
#include <vector>

#include "commands/args.hpp"
#include "webshell/lone_surrogates.hpp"

namespace zorv::webshell {
namespace {

// The arguments whose values differ between two readings of one text that replace lone surrogates
// differently: exactly those that held one.
std::vector<std::string> keys_that_differ(const Json& a, const Json& b) {
  std::vector<std::string> keys;
  for (const auto& [key, item] : a.items())
    if (!b.contains(key) || b[key] != item) keys.push_back(key);
  return keys;
}

}  // namespace

Result<void> read_call_arguments(std::string_view json, Call& call) {
  Json args = Json::parse(json, nullptr, false);
  if (args.is_discarded()) {
    Json a = Json::parse(replace_lone_surrogates(json, "\\uFFFD"), nullptr, false);
    const Json b = Json::parse(replace_lone_surrogates(json, "\\uFDD0"), nullptr, false);
    if (a.is_object() && b.is_object()) {
      call.lone_surrogate_args = keys_that_differ(a, b);
      args = std::move(a);
    }
  }
  if (args.is_discarded()) {
    // Read again to learn where the text stops being JSON.
    if (auto read = read_call_json(json); !read) return read.failure();
  }
  if (!args.is_object()) return call_refused();
  call.payload = std::move(args);
  return {};
}

}  // namespace zorv::webshell
