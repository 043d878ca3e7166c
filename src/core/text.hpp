#pragma once
// Text conventions shared by every command: UTF-8 answers, paths and names as the user reads them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

/** True when the bytes are well-formed UTF-8. */
bool is_valid_utf8(std::string_view bytes);

/** The bytes as UTF-8, each invalid sequence replaced by U+FFFD. */
std::string utf8_lossy(std::string_view bytes);

/** A path as UTF-8 text in a sentence or a log line; bytes that do not convert become U+FFFD. */
std::string path_text(const std::filesystem::path& path);

/**
 * A name is bytes, and the page holds text: in a path or name handed to the page, each byte that is not
 * part of UTF-8 (and each byte of the mark itself) is written as U+FDD0, a character no text uses,
 * followed by the byte in two upper-case hex digits ("x\xFE.png" becomes "x\uFDD0FE.png"). Every other
 * text is itself, so names that are UTF-8 read as before and two names never give one text.
 */
inline constexpr std::string_view kByteMark = "\xEF\xB7\x90";

/** The page's text for the bytes of a path or name. */
std::string path_for_page(std::string_view bytes);

/** The bytes a page path stands for: each mark with two hex digits is that byte; all else is as given. */
std::string path_from_page(std::string_view page_text);

/** At most this many characters of a name or argument are echoed back in a sentence. */
inline constexpr size_t kShownTextChars = 80;

/**
 * A name or argument as a sentence echoes it: invalid bytes and control characters written as "\xNN",
 * and one longer than kShownTextChars cut in the middle with "…", keeping its start and its end.
 */
std::string shown_text(std::string_view bytes);

/** The text ending in a full stop: one is added unless it ends in one already. */
std::string as_sentence(std::string text);

/** A size in bytes as people read it: "512 bytes", "4 KiB", "300.0 MiB", "1.2 GiB". */
std::string size_text(uint64_t bytes);

/**
 * Two sizes as people read them, with figures that differ whenever the sizes do: more decimals in
 * one unit when size_text shows them alike ("4.0 MiB" beside "4 MiB"), down to counts of bytes.
 */
std::pair<std::string, std::string> size_texts_apart(uint64_t a, uint64_t b);

/** The text with ASCII letters lower-cased (header names, extensions, tool output). */
std::string ascii_lower(std::string_view text);

/** The words of a text, split at any run of Unicode white space. */
std::vector<std::string_view> split_white_space(std::string_view text);

/** Unicode white space trimmed at both ends. */
std::string_view trim(std::string_view text);

}  // namespace zorv
