/*
 * Streams a file through OpenSSL's SHA-256 and spells the digest in hex, for comparing with an
 * expected one. Failures to open or read carry the system's error number, while those of the
 * digest carry none, so the two differ in kind and detail but share one text.
 */
#include "setup/sha256.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"

namespace zorv {
namespace {

// The file's own error by its kind, the system's wording kept for the log; a failure of the digest
// itself is of no kind.
Failure not_hashed(const std::filesystem::path& path, int error_number = 0) {
  Failure failure = fail(error_number ? platform::os_failure_kind(error_number) : FailureKind::other, path.native(),
                         std::string(kCouldNotHashText));
  if (error_number) failure.detail = platform::os_error_detail(error_number);
  return failure;
}

}  // namespace

Result<std::string> sha256_of_file(const std::filesystem::path& path) {
  const auto file = platform::open_file(path, platform::OpenFor::Reading);
  if (!file) return not_hashed(path, errno);
  // The deleter frees the context on every return below, early failures included.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return not_hashed(path);
  // One buffer of 1 MiB is reused for each read, so memory use does not grow with the file.
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    const ssize_t n = platform::read_some(file.get(), buf.data(), buf.size());
    if (n < 0) return not_hashed(path, errno);
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) return not_hashed(path);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return not_hashed(path);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  // The high four bits go first, so the byte 0x3f becomes "3" and then "f".
  for (unsigned int i = 0; i < len; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xf]);
  }
  return hex;
}

bool digest_matches(std::string_view actual, std::string_view expected) {
  return ascii_lower(actual) == ascii_lower(expected);
}

}  // namespace zorv
