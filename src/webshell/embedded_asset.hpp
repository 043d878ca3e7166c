#pragma once
// The front-end files built into the program, brotli-compressed; the table is generated at build time.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorv::webshell {

struct EmbeddedAsset {
  std::string_view key;  // the request path, beginning with "/"
  const unsigned char* data;
  size_t size;      // compressed
  size_t raw_size;  // decompressed
};

/** The entry for a key; keys are sorted in the generated table. */
const EmbeddedAsset* find_embedded_asset(std::span<const EmbeddedAsset> table, std::string_view key);

/** The decompressed bytes; none when the stored data does not decode to its recorded size. */
std::optional<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace zorv::webshell
