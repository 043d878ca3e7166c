/*
 * Walks a folder tree for .safetensors files and compares each one's size on disk with the size
 * its own header implies. The header reader answers a byte count, 0 or nothing, and that answer
 * decides between listing the file and passing over it. Entries gather in one JSON array passed by
 * reference down the recursion, beside one guard shared by the whole walk.
 */
#include "setup/model_scan.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/elastic_pool.hpp"
#include "core/folder_walk.hpp"
#include "core/text.hpp"
#include "setup/models_root.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Offsets come from the file itself, so a huge one must stop at the maximum; wrapping round would
// give a small total and make a cut file look whole.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

/** The largest tensor end offset named in the header, 0 when none qualifies. */
uint64_t largest_end_offset(const nlohmann::json& header) {
  uint64_t largest = 0;
  for (const auto& [key, tensor] : header.items()) {
    if (key == "__metadata__" || !tensor.is_object()) continue;
    const auto offsets = tensor.find("data_offsets");
    if (offsets == tensor.end() || !offsets->is_array() || offsets->size() < 2) continue;
    const auto& end = (*offsets)[1];
    if (end.is_number_unsigned()) {
      largest = std::max(largest, end.get<uint64_t>());
    } else if (end.is_number_integer() && end.get<int64_t>() >= 0) {
      largest = std::max(largest, static_cast<uint64_t>(end.get<int64_t>()));
    }
  }
  return largest;
}

/** The size the header requires; 0 when unknown (length out of bounds, header cut off); none: skip. */
std::optional<uint64_t> expected_size(const fs::path& file, uint64_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  unsigned char prefix[8];
  if (!in.read(reinterpret_cast<char*>(prefix), sizeof prefix)) return std::nullopt;
  uint64_t header_len = 0;
  // The length is stored little-endian, so the last byte is taken first: hex 10 01 and six zero
  // bytes give 0x0110, or 272.
  for (int i = 7; i >= 0; --i) header_len = (header_len << 8) | prefix[i];
  // The bound is tested before the sum and the buffer below, so a damaged length can neither wrap
  // 8 + header_len nor ask for a huge allocation.
  if (header_len == 0 || header_len > kMaxSafetensorsHeader) return 0;
  if (size < 8 + header_len) return 0;  // ends inside its header: no need to read it
  std::string header(header_len, '\0');
  if (!in.read(header.data(), static_cast<std::streamsize>(header_len))) return 0;
  const auto json = nlohmann::json::parse(header, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  // Offsets count from the end of the header, so the prefix and header are added: a 200-byte
  // header and a largest end of 1000 need 1208 bytes.
  return saturating_add(8 + header_len, largest_end_offset(json));
}

void walk(const fs::path& folder, const fs::path& root, nlohmann::ordered_json& entries, FolderWalkGuard& guard,
          size_t depth) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !guard.enter(folder, st, depth)) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_directory(entry_ec)) {
      walk(it->path(), root, entries, guard, depth + 1);
      continue;
    }
    if (it->path().extension() != ".safetensors") continue;
    const uint64_t size = it->file_size(entry_ec);
    if (entry_ec) continue;
    const auto expected = expected_size(it->path(), size);
    if (!expected) continue;
    // An expected size of 0 means the header could not tell, so the file is listed whatever its
    // size; a file longer than needed counts as whole.
    if (*expected != 0 && size >= *expected) continue;
    entries.push_back({{"name", path_text(it->path().filename())},
                       {"rel", path_text(it->path().lexically_relative(root))},
                       {"size", size},
                       {"expected", *expected}});
  }
}

}  // namespace

void scan_incomplete_safetensors(const fs::path& folder, const fs::path& root, nlohmann::ordered_json& entries) {
  FolderWalkGuard guard;
  walk(folder, root, entries, guard, 0);
}

nlohmann::ordered_json scan_models() {
  const auto root = models_root();
  if (!root) return nlohmann::ordered_json::array();
  try {
    return run_blocking([&] {
      auto entries = nlohmann::ordered_json::array();
      scan_incomplete_safetensors(*root, *root, entries);
      return entries;
    });
  } catch (const std::exception&) {
    return nlohmann::ordered_json::array();
  }
}

}  // namespace zorv
