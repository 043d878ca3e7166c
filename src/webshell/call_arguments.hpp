#pragma once
// A command's arguments as the page sent them, JSON text, read into a call. Run by the worker that
// runs the command, so a large upload is read there and not on the window's loop.
#include <string_view>

#include "commands/call.hpp"

namespace zorv::webshell {

/** What a call that did not come as the app page sends its calls is answered. */
inline constexpr const char* kCallRefusedText = "The command channel refused this call.";

inline Failure call_refused() { return fail(FailureKind::refused, "", kCallRefusedText); }

/**
 * Reads the text, an object, into the call's payload. A string holding a lone UTF-16 surrogate is
 * read with U+FFFD in its place and its argument named in `lone_surrogate_args`, so the command
 * refuses that argument by name. "The command channel refused this call." for text that is no object.
 */
Result<void> read_call_arguments(std::string_view json, Call& call);

}  // namespace zorv::webshell
