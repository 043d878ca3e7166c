// Feeds arbitrary names and payloads to the command lookup and every command's argument readers.
// Input: the command name, a newline, then the payload bytes (JSON when they parse).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"

using namespace zorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const std::string_view name = input.substr(0, nl);
  const std::string_view body = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);

  const Command* found = find_command(name);
  if (found && found->name != name) __builtin_trap();

  Call call;
  call.name = std::string(name);
  call.payload = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (call.payload.is_discarded()) {
    if (!body.empty() && body[0] == 'B') call.body = std::make_shared<const std::string>(body.substr(1));
    call.payload = Json::object();
  }
  for (const auto& command : command_table()) {
    auto args = read_args(call, command.name, command.args);
    if (!args && args.error().rfind("invalid args `", 0) != 0) __builtin_trap();
  }
  return 0;
}
