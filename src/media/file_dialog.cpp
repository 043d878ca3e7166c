/*
 * Turns the page's filter text and suggested name into a desktop file chooser and hands back the
 * paths picked. The texts are checked first, then the filter is cut into pairs of label and
 * patterns, and the chooser is posted to the main thread. The calling thread blocks on a future
 * until the main thread has answered, so a chooser left open holds that caller.
 */
#include "media/file_dialog.hpp"

#include <cctype>
#include <future>
#include <utility>

#include "core/text.hpp"

namespace zorv {
namespace {

// Empty pieces are kept, so "a||b" gives three parts and "" gives one empty part; dialog_filters
// relies on this to find labels at even and patterns at odd positions. The parts are views into
// the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// "*.mp4" -> "*.[mM][pP]4": GTK's globs are case-sensitive, the page's patterns are not.
std::string either_case(std::string_view pattern) {
  // As a glob, "*.*" would demand a dot and hide names such as "Makefile".
  if (pattern == "*.*") return "*";
  std::string out;
  for (const char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are copied unchanged, since
    // brackets between them would break the character.
    if (std::isalpha(u) && u < 0x80) {
      out += '[';
      out += char(std::tolower(u));
      out += char(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> dialog_refusal(std::string_view filter, std::string_view name) {
  // The five single quotes the page must never send (the dialog's script on the other platform takes
  // both texts verbatim inside single quotes); control characters would be cut off (NUL) or make
  // names nobody can see.
  static constexpr std::string_view kQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  const std::pair<std::string_view, std::string_view> texts[] = {{filter, "its file filter"},
                                                                 {name, "the suggested file name"}};
  for (const auto& [text, what] : texts) {
    for (const auto quote : kQuotes)
      if (text.find(quote) != std::string_view::npos)
        return "The file dialog does not accept a single quote in " + std::string(what) + ".";
    // Without the cast, UTF-8 bytes would be negative where char is signed and be refused as
    // control characters.
    for (const char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return "The file dialog does not accept a control character (such as a line break) in " + std::string(what) +
               ".";
  }
  return std::nullopt;
}

std::vector<platform::FileFilter> dialog_filters(std::string_view filter) {
  std::vector<platform::FileFilter> filters;
  if (filter.empty()) return filters;
  const auto parts = split(filter, '|');
  // A last label with no partner is left out: "Video|*.mp4|All" has three parts and yields one
  // filter.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    platform::FileFilter f{std::string(parts[i]), {}};
    for (const auto pattern : split(parts[i + 1], ';')) {
      const auto p = trim(pattern);
      if (!p.empty()) f.patterns.push_back(either_case(p));
    }
    if (!f.patterns.empty()) filters.push_back(std::move(f));
  }
  return filters;
}

Result<std::vector<std::string>> pick_files(AppHandle& app, bool save, const std::string& filter,
                                            const std::string& name) {
  if (auto refused = dialog_refusal(filter, name)) return fail(FailureKind::invalid_input, name, std::move(*refused));
  platform::FileChooserRequest request{save, dialog_filters(filter), save ? name : std::string()};
  // Shared, because a promise cannot be copied along with the closure, and the main thread may
  // still be inside set_value when this function returns.
  auto done = std::make_shared<std::promise<Result<std::vector<std::string>>>>();
  auto answer = done->get_future();
  app.run_on_main([request = std::move(request), done] { done->set_value(platform::run_file_chooser(request)); });
  return answer.get();
}

}  // namespace zorv
