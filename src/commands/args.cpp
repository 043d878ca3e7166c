/*
 * Turns one page call into typed arguments, or into a Failure whose text names the argument and
 * the command. read_args walks a command's specs in order and picks a reader by kind. The JSON
 * readers fetch their value through member and convert it with an as_ helper or a small check of
 * their own; read_with then wraps a bare reason in arg_error. The binary body skips that path and
 * is handed over as a shared pointer. Handlers later fetch the values from Args by key and by the
 * exact type that was stored.
 */
#include "commands/args.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "core/text.hpp"

namespace zorv {
namespace {

// How a JSON value is named in a mismatch ("found" part), in the wording of the JSON reader
// the interface was written against: `string "x"`, `integer `5``, `floating point `2.5``, `null`...
std::string debug_string(const std::string& s) {
  std::string out = "\"";
  // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up compare above 0x20 and pass
  // through unchanged; as a signed char they would be negative and be escaped as control
  // characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Keeps a float recognisable in the message: text without a point or exponent gets ".0". NaN and
// infinity are dumped as null, which is left as it is.
std::string float_text(double v) {
  Json j = v;
  std::string s = j.dump();
  if (s.find_first_of(".eE") == std::string::npos && s != "null") s += ".0";
  return s;
}

std::string found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + debug_string(v.get<std::string>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The reason a value cannot be read as an argument; arg_error names the argument and the command.
Failure invalid_type(const Json& v, std::string_view expected) {
  // The subject stays empty because the helpers do not know which argument they are reading. The
  // number 5 given for a text reads: invalid type: integer `5`, expected a string.
  return fail(FailureKind::invalid_input, "", "invalid type: " + found(v) + ", expected " + std::string(expected));
}

// For a value of the right JSON type but outside the accepted range, such as -1 for a u32: invalid
// value: integer `-1`, expected u32.
Failure invalid_value(const Json& v, std::string_view expected) {
  return fail(FailureKind::invalid_input, "", "invalid value: " + found(v) + ", expected " + std::string(expected));
}

Failure arg_error(std::string_view command, std::string_view key, const std::string& reason) {
  return fail(FailureKind::invalid_input, key,
              "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason);
}

// The member for the key, or the argument error when it cannot be read at all.
Result<const Json*> member(const Call& call, std::string_view command, std::string_view key, bool optional) {
  // The result points into call.payload, so it holds only while the payload is left unchanged. A
  // payload that is not an object counts as having no keys. A JSON null that is present gives a
  // non-null pointer, which the converter has to judge.
  const Json* v = nullptr;
  if (call.payload.is_object()) {
    auto it = call.payload.find(std::string(key));
    if (it != call.payload.end()) v = &*it;
  }
  if (!v && !optional)
    return arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
  // This has to come before conversion: the shell has already replaced the surrogate, so the
  // altered text would otherwise be accepted as an ordinary string.
  for (const auto& broken : call.lone_surrogate_args)
    if (v && broken == key) return arg_error(command, key, "invalid unicode code point: a lone surrogate in the text");
  return v;
}

// Nothing is coerced: numbers, booleans and null are all refused rather than turned into text.
Result<std::string> as_text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

// A path comes as the page holds it, and is read back to the bytes it names.
Result<std::string> as_path(const Json& v) {
  auto t = as_text(v);
  if (!t) return t;
  // The NUL test runs on the decoded bytes, not on the page's form, because the decoded bytes are
  // what the handler will use as a path.
  std::string bytes = path_from_page(*t);
  if (bytes.find('\0') != std::string::npos) return invalid_value(v, "a path without NUL bytes");
  return bytes;
}

// The first item that fails ends the read, and its reason does not say which position it had. An
// empty array is accepted and gives an empty list.
Result<std::vector<std::string>> as_list(const Json& v, Result<std::string> (*item_as)(const Json&)) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto t = item_as(item);
    if (!t) return t.failure();
    out.push_back(std::move(t).value());
  }
  return out;
}

Result<uint64_t> as_unsigned(const Json& v, std::string_view expected, uint64_t max) {
  // The JSON parser stores non-negative integers as unsigned, so parsed input normally takes this
  // branch and only negative numbers reach the signed one.
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    if (n > max) return invalid_value(v, expected);
    return n;
  }
  if (v.is_number_integer()) {
    // A signed integer that is not negative (as built in code rather than parsed) is still in range.
    const auto n = v.get<int64_t>();
    // The sign is tested before the cast because -1 would become 18446744073709551615, which
    // passes the range test when max is the largest uint64_t.
    if (n < 0 || static_cast<uint64_t>(n) > max) return invalid_value(v, expected);
    return static_cast<uint64_t>(n);
  }
  // Floats end up here even when they are whole: 5.0 is refused as a type, not rounded to 5.
  return invalid_type(v, expected);
}

// The frame shared by the JSON readers. The converter receives a null pointer only when optional
// is true and the key is missing, so converters for required arguments may dereference it
// unchecked. A failure from member already names key and command and is passed on as it is; a
// converter's failure is only a reason, and wrapping it happens here, once.
template <class T, class Convert>
Result<T> read_with(const Call& call, std::string_view command, std::string_view key, bool optional, Convert convert) {
  auto m = member(call, command, key, optional);
  if (!m) return m.failure();
  auto r = convert(*m);
  if (!r) return arg_error(command, key, r.error());
  return std::move(r).value();
}

}  // namespace

Result<std::string> read_invoke_arg_text(const Call& call, std::string_view command, std::string_view key) {
  return read_with<std::string>(call, command, key, false, [](const Json* v) { return as_text(*v); });
}

Result<std::optional<std::string>> read_invoke_arg_opt_text(const Call& call, std::string_view command,
                                                            std::string_view key) {
  return read_with<std::optional<std::string>>(call, command, key, true,
                                               [](const Json* v) -> Result<std::optional<std::string>> {
                                                 // A missing key and an explicit null both give an
                                                 // empty optional, while "" gives an optional holding
                                                 // an empty string. The pointer must be tested first,
                                                 // since it is null for a missing key.
                                                 if (!v || v->is_null()) return std::optional<std::string>();
                                                 auto t = as_text(*v);
                                                 if (!t) return t.failure();
                                                 return std::optional<std::string>(std::move(t).value());
                                               });
}

Result<std::vector<std::string>> read_invoke_arg_text_list(const Call& call, std::string_view command,
                                                           std::string_view key) {
  return read_with<std::vector<std::string>>(call, command, key, false,
                                             [](const Json* v) { return as_list(*v, as_text); });
}

Result<std::string> read_invoke_arg_path(const Call& call, std::string_view command, std::string_view key) {
  return read_with<std::string>(call, command, key, false, [](const Json* v) { return as_path(*v); });
}

Result<std::vector<std::string>> read_invoke_arg_path_list(const Call& call, std::string_view command,
                                                           std::string_view key) {
  return read_with<std::vector<std::string>>(call, command, key, false,
                                             [](const Json* v) { return as_list(*v, as_path); });
}

Result<bool> read_invoke_arg_flag(const Call& call, std::string_view command, std::string_view key) {
  return read_with<bool>(call, command, key, false, [](const Json* v) -> Result<bool> {
    if (!v->is_boolean()) return invalid_type(*v, "a boolean");
    return v->get<bool>();
  });
}

Result<uint32_t> read_invoke_arg_u32(const Call& call, std::string_view command, std::string_view key) {
  return read_with<uint32_t>(call, command, key, false, [](const Json* v) -> Result<uint32_t> {
    // The limit is checked in 64 bits, so 4294967296 is refused as an invalid value and the
    // narrowing cast below cannot lose bits.
    auto n = as_unsigned(*v, "u32", std::numeric_limits<uint32_t>::max());
    if (!n) return n.failure();
    return static_cast<uint32_t>(*n);
  });
}

Result<uint64_t> read_invoke_arg_u64(const Call& call, std::string_view command, std::string_view key) {
  return read_with<uint64_t>(call, command, key, false, [](const Json* v) {
    return as_unsigned(*v, "u64", std::numeric_limits<uint64_t>::max());
  });
}

Result<double> read_invoke_arg_f64(const Call& call, std::string_view command, std::string_view key) {
  return read_with<double>(call, command, key, false, [](const Json* v) -> Result<double> {
    // Integers are accepted too, so 5 is read as 5.0; beyond 2^53 an integer may be rounded to the
    // nearest double.
    if (!v->is_number()) return invalid_type(*v, "f64");
    return v->get<double>();
  });
}

Result<std::shared_ptr<const std::string>> read_invoke_arg_bytes(const Call& call, std::string_view command,
                                                                 std::string_view key) {
  // The payload is not consulted, and the key serves only the error text. A body that is present
  // but empty is accepted, and the pointer is shared rather than the bytes copied.
  if (!call.body)
    return arg_error(command, key,
                     "command " + std::string(command) + " takes " + std::string(key) + " as the call's binary body");
  return call.body;
}

// Scans the few stored values in order. An undeclared key throws here, and a key stored under
// another type makes std::get throw, for example opt_text on an argument declared as Text.
// run_command catches both and answers with a failure. The reference points into this Args and
// must not outlive it.
template <class T>
const T& Args::get(std::string_view key) const {
  for (const auto& [k, v] : values_)
    if (k == key) return std::get<T>(v);
  throw std::logic_error("command reads an argument it does not declare: " + std::string(key));
}

// The header only declares get, while its inline accessors call it from other source files, so
// each type needs an instantiation here. An accessor for a new type fails to link without one.
template const std::string& Args::get<std::string>(std::string_view) const;
template const std::optional<std::string>& Args::get<std::optional<std::string>>(std::string_view) const;
template const std::vector<std::string>& Args::get<std::vector<std::string>>(std::string_view) const;
template const bool& Args::get<bool>(std::string_view) const;
template const uint32_t& Args::get<uint32_t>(std::string_view) const;
template const uint64_t& Args::get<uint64_t>(std::string_view) const;
template const double& Args::get<double>(std::string_view) const;
template const Args::Bytes& Args::get<Args::Bytes>(std::string_view) const;

Result<Args> read_args(const Call& call, std::string_view command, std::span<const ArgSpec> specs) {
  Args args;
  for (const auto& spec : specs) {
    // Generic because each reader returns a Result of a different type; the value is stored in the
    // variant alternative of that same type, which is the one get must later ask for.
    const auto put = [&](auto r) -> Result<void> {
      if (!r) return r.failure();
      args.add(spec.key, std::move(r).value());
      return {};
    };
    Result<void> r;
    switch (spec.kind) {
      case ArgKind::Text:
        r = put(read_invoke_arg_text(call, command, spec.key));
        break;
      case ArgKind::OptText:
        r = put(read_invoke_arg_opt_text(call, command, spec.key));
        break;
      case ArgKind::TextList:
        r = put(read_invoke_arg_text_list(call, command, spec.key));
        break;
      case ArgKind::Path:
        // A path is stored as the same std::string as a Text, so handlers read it with text(), and
        // a PathList with text_list().
        r = put(read_invoke_arg_path(call, command, spec.key));
        break;
      case ArgKind::PathList:
        r = put(read_invoke_arg_path_list(call, command, spec.key));
        break;
      case ArgKind::Flag:
        r = put(read_invoke_arg_flag(call, command, spec.key));
        break;
      case ArgKind::U32:
        r = put(read_invoke_arg_u32(call, command, spec.key));
        break;
      case ArgKind::U64:
        r = put(read_invoke_arg_u64(call, command, spec.key));
        break;
      case ArgKind::F64:
        r = put(read_invoke_arg_f64(call, command, spec.key));
        break;
      case ArgKind::Bytes:
        r = put(read_invoke_arg_bytes(call, command, spec.key));
        break;
    }
    if (!r) return r.failure();
  }
  // Runs after the loop, so a bad argument is reported before an unexpected body. Without this
  // check the body would be dropped in silence.
  const auto takes_body = [](const ArgSpec& spec) { return spec.kind == ArgKind::Bytes; };
  if (call.body && std::none_of(specs.begin(), specs.end(), takes_body))
    return arg_error(command, "body", "command " + std::string(command) + " takes no binary body");
  return args;
}

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      return "text";
    case ArgKind::OptText:
      return "optText";
    case ArgKind::TextList:
      return "textList";
    case ArgKind::Path:
      return "path";
    case ArgKind::PathList:
      return "pathList";
    case ArgKind::Flag:
      return "flag";
    case ArgKind::U32:
      return "u32";
    case ArgKind::U64:
      return "u64";
    case ArgKind::F64:
      return "f64";
    case ArgKind::Bytes:
      return "bytes";
  }
  // Reached only by a value that is none of the enumerators.
  return "unknown";
}

Failure command_not_found(std::string_view name) {
  return fail(FailureKind::not_found, name, "Command " + shown_text(name) + " not found");
}

// Any valid JSON passes, even an array or a bare number; member then reports the required keys as
// missing. The parser's own wording goes into detail, apart from the message.
Result<Json> read_call_json(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    Failure failure = fail(FailureKind::invalid_input, "",
                           "The call's arguments are not valid JSON (byte " + std::to_string(e.byte) + ").");
    failure.detail = e.what();
    return failure;
  }
}

}  // namespace zorv
