#pragma once
// Reading a call's named arguments by key, with the dispatcher's exact error texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/call.hpp"

namespace zorv {

// Path and PathList are text that becomes a file path: the page's form of it (path_for_page) read
// back to its bytes, and a NUL byte refused before any check sees it, since the system would cut the
// path there. Bytes is the call's binary body, never JSON.
enum class ArgKind { Text, OptText, TextList, Path, PathList, Flag, U32, U64, F64, Bytes };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

/** The kind's name as the interface's command map spells it ("text", "optText", "pathList"...). */
std::string_view arg_kind_name(ArgKind kind);

Result<std::string> read_invoke_arg_text(const Call& call, std::string_view command, std::string_view key);
Result<std::optional<std::string>> read_invoke_arg_opt_text(const Call& call, std::string_view command,
                                                            std::string_view key);
Result<std::vector<std::string>> read_invoke_arg_text_list(const Call& call, std::string_view command,
                                                           std::string_view key);
Result<std::string> read_invoke_arg_path(const Call& call, std::string_view command, std::string_view key);
Result<std::vector<std::string>> read_invoke_arg_path_list(const Call& call, std::string_view command,
                                                           std::string_view key);
Result<bool> read_invoke_arg_flag(const Call& call, std::string_view command, std::string_view key);
Result<uint32_t> read_invoke_arg_u32(const Call& call, std::string_view command, std::string_view key);
Result<uint64_t> read_invoke_arg_u64(const Call& call, std::string_view command, std::string_view key);
Result<double> read_invoke_arg_f64(const Call& call, std::string_view command, std::string_view key);
Result<std::shared_ptr<const std::string>> read_invoke_arg_bytes(const Call& call, std::string_view command,
                                                                 std::string_view key);

/** The arguments of one call, read in table order; looked up by key in the handler. */
class Args {
 public:
  using Bytes = std::shared_ptr<const std::string>;
  using Value = std::variant<std::string, std::optional<std::string>, std::vector<std::string>, bool, uint32_t,
                             uint64_t, double, Bytes>;

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& opt_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const std::vector<std::string>& text_list(std::string_view key) const { return get<std::vector<std::string>>(key); }
  bool flag(std::string_view key) const { return get<bool>(key); }
  uint32_t u32(std::string_view key) const { return get<uint32_t>(key); }
  uint64_t u64(std::string_view key) const { return get<uint64_t>(key); }
  double f64(std::string_view key) const { return get<double>(key); }
  const std::string& bytes(std::string_view key) const { return *get<Bytes>(key); }

  void add(std::string_view key, Value value) { values_.emplace_back(std::string(key), std::move(value)); }

 private:
  template <class T>
  const T& get(std::string_view key) const;

  std::vector<std::pair<std::string, Value>> values_;
};

/** Reads every argument of a command in order; the first failure is the answer. */
Result<Args> read_args(const Call& call, std::string_view command, std::span<const ArgSpec> specs);

/** "Command <name> not found", of kind not_found about the name: the answer for a name that is no command. */
Failure command_not_found(std::string_view name);

/** A call's arguments read from their JSON text; where it is not JSON, the failure says at which byte. */
Result<Json> read_call_json(std::string_view text);

}  // namespace zorv
