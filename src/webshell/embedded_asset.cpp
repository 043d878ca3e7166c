/*
 * Looks up an embedded file by binary search, which needs the table in ascending byte order of
 * keys, and unpacks it in one call into a buffer of its recorded size.
 */
#include "webshell/embedded_asset.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace zorv::webshell {

const EmbeddedAsset* find_embedded_asset(std::span<const EmbeddedAsset> table, std::string_view key) {
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
  return it != table.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.raw_size, '\0');
  size_t out_size = out.size();
  const auto status =
      BrotliDecoderDecompress(asset.size, asset.data, &out_size, reinterpret_cast<uint8_t*>(out.data()));
  // Output beyond the buffer fails to decode; shorter output is caught by the size comparison.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.raw_size) return std::nullopt;
  return out;
}

}  // namespace zorv::webshell
