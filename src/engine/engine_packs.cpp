/*
 * Stores the node-pack selection as raw text and reads it back as a list of names. Writing does
 * not look at the content; reading does the checking, file by file and then name by name.
 */
#include "engine/engine_packs.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "commands/call.hpp"
#include "core/files.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

constexpr const char* kPacksFile = "engine-packs.json";

// A pack is a folder name under custom_nodes: never an option, never a path.
bool safe_pack_name(const std::string& name) {
  // The explicit length 3 keeps the NUL among the refused characters; without it the set would end
  // after the backslash.
  return !name.empty() && name.front() != '-' && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<std::vector<std::string>> packs_at(const fs::path& file) {
  auto text = read_utf8_file(file);
  // A byte-order mark is no JSON text (the parser would skip it silently).
  if (!text || text->rfind("\xEF\xBB\xBF", 0) == 0) return std::nullopt;
  // With exceptions off, broken JSON comes back as a discarded value and counts as no valid file.
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto it = value.find("packs");
  if (it == value.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> packs;
  // An unfit item is dropped alone: ["a", 5, "../b"] gives just "a".
  for (const auto& item : *it)
    if (item.is_string() && safe_pack_name(item.get<std::string>())) packs.push_back(item.get<std::string>());
  return packs;
}

}  // namespace

Result<void> write_engine_packs(std::string_view json) {
  auto presets = presets_dir();
  if (!presets) return fail(FailureKind::not_found, "", "app folder not found");
  return write_file_atomic(*presets / kPacksFile, json);
}

std::vector<std::string> read_engine_packs() {
  std::vector<fs::path> places{fs::path("../presets/") / kPacksFile};
  if (auto exe = executable_path(); exe && exe->has_parent_path())
    places.push_back(exe->parent_path() / "presets" / kPacksFile);
  if (auto presets = presets_dir()) places.push_back(*presets / kPacksFile);
  // A valid file with an empty list ends the search too, since only a missing or malformed one
  // gives nullopt.
  for (const auto& place : places)
    if (auto packs = packs_at(place)) return *packs;
  return {};
}

}  // namespace zorv
