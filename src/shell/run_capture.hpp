#pragma once
// Asks a short outside tool a question and keeps only what it prints on standard output.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

/**
 * Runs the program with an empty standard input and waits for it; answers its standard output as
 * UTF-8 text (invalid bytes become U+FFFD), or none when it cannot be started. Standard error and
 * the exit status are dropped.
 */
std::optional<std::string> run_capture(const std::string& program, const std::vector<std::string>& arguments);

/** The lines of a text, each trimmed, blank ones skipped. */
std::vector<std::string> nonempty_lines(std::string_view text);

}  // namespace zorv
