/*
 * Installs ffmpeg and ffprobe into the data folder, or returns at once when both are there. The
 * published checksum is fetched first and its digest handed to download_verified, so an archive
 * that does not match is never unpacked; the two programs are then copied from the unpack folder
 * into the final one. A claim on the unpack folder's path is held for the whole run, so concurrent
 * callers take turns. Once the download has succeeded, a failure removes the unpack folder and the
 * archive.
 */
#include "setup/ffmpeg_install.hpp"

#include <system_error>
#include <utility>

#include "core/text.hpp"
#include "platform/os_failure.hpp"
#include "setup/archive_extract.hpp"
#include "setup/disk_space.hpp"
#include "setup/downloader.hpp"
#include "setup/no_data_folder.hpp"
#include "setup/path_claim.hpp"
#include "setup/setup_progress.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

constexpr const char* kDisplayName = "ffmpeg";

// A URL without a slash is kept whole: rfind gives npos, and npos + 1 wraps to 0.
std::string_view archive_file_name(std::string_view url) { return url.substr(url.rfind('/') + 1); }

Result<std::string> fetch_digest_text() {
  auto fetched =
      fetch_text_over_https(kFfmpegDigestUrl, {"The ffmpeg download site", "The published ffmpeg checksum file"});
  if (!fetched) return fetched.failure();
  return utf8_lossy(*fetched);
}

/** The first top-level folder holding bin/ffmpeg, or none. */
std::optional<fs::path> find_build_folder(const fs::path& unpacked) {
  std::error_code ec;
  // A listing error ends the loop and counts as no build found. ffprobe is not looked for here;
  // its absence shows up in install_program.
  for (auto it = fs::directory_iterator(unpacked, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (path_is_file(it->path() / "bin" / kFfmpegName)) return it->path();
  return std::nullopt;
}

/** Copies beside the target and renames, so a running copy is never overwritten in place. */
Result<void> install_program(const fs::path& from, const fs::path& folder, const char* name) {
  // Staged in the target's own folder, since a rename replaces atomically only within one file
  // system.
  const fs::path staged = folder / (std::string(".") + name + ".new");
  std::error_code ec;
  fs::copy_file(from, staged, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(staged, fs::perms(0755), ec);
  if (!ec) fs::rename(staged, folder / name, ec);
  if (ec) {
    // A separate code, so that cleaning up does not overwrite the error reported below.
    std::error_code cleanup;
    fs::remove(staged, cleanup);
    // A missing target folder gives the same error, so the source itself is checked before the
    // archive is blamed.
    if (ec == std::errc::no_such_file_or_directory && !fs::exists(from, cleanup))
      return fail(FailureKind::not_found, name, std::string(name) + " not found in the archive.");
    return setup_write_failure(ec.value(), kDisplayName, folder, folder / name);
  }
  return {};
}

}  // namespace

// For x.zip, the line "AB12 *x.zip" yields "ab12"; the star is the binary-mode mark in sha256sum
// output.
std::string published_digest(std::string_view text, std::string_view archive_name) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const auto words = split_white_space(text.substr(start, end - start));
    if (words.size() >= 2 && (words[1] == archive_name || words[1] == "*" + std::string(archive_name)))
      return ascii_lower(words[0]);
    start = end + 1;
  }
  // No line names the archive, so the first word is taken, as in a file holding just the digest.
  // Empty text gives an empty string, which setup_ffmpeg turns away by its length.
  const auto words = split_white_space(text);
  return words.empty() ? std::string() : ascii_lower(words[0]);
}

Result<std::string> setup_ffmpeg(AppHandle& app) {
  const auto data = data_dir();
  if (!data) return no_data_folder();
  const fs::path installed = *data / "ffmpeg";
  // Both programs make an installation: ffmpeg alone would leave every probe failing.
  const auto is_installed = [&] {
    return path_is_file(installed / kFfmpegName) && path_is_file(installed / kFfprobeName);
  };
  if (is_installed()) return path_text(installed);
  const PathClaim claim(*data / "ffmpeg.tmp");
  if (is_installed()) return path_text(installed);  // another caller installed it while this one waited

  auto text = fetch_digest_text();
  if (!text) return text.failure();
  const std::string digest = published_digest(*text, archive_file_name(kFfmpegArchiveUrl));
  // A SHA-256 digest is 64 hex characters; any other length stops here, before the download
  // starts.
  if (digest.size() != 64)
    return fail(FailureKind::invalid_input, kFfmpegDigestUrl, "The published ffmpeg checksum looked wrong.");
  const fs::path archive = *data / "downloads" / "ffmpeg.archive";
  if (auto got = download_verified({app, kFfmpegArchiveUrl, archive, kDisplayName, digest, std::nullopt}); !got)
    return got.failure();

  emit_setup_progress(app, "unpack", kDisplayName);
  const fs::path unpacked = *data / "ffmpeg.tmp";
  std::error_code ec;
  // Whatever fails from here on, nothing of this attempt stays.
  const auto discard = [&](Failure why) { return discard_unpack_attempt(unpacked, archive, std::move(why)); };
  if (auto done = unpack_into_empty_folder(archive, unpacked, kDisplayName, "Unpacking ffmpeg failed."); !done)
    return discard(done.failure());
  const auto build = find_build_folder(unpacked);
  if (!build) return discard(fail(FailureKind::not_found, kFfmpegName, "ffmpeg not found in the archive."));
  fs::create_directories(installed, ec);
  if (ec) return discard(platform::os_failure(ec, installed));
  // ffprobe first: ffmpeg's presence is what the locator goes by.
  if (auto ok = install_program(*build / "bin" / kFfprobeName, installed, kFfprobeName); !ok)
    return discard(ok.failure());
  if (auto ok = install_program(*build / "bin" / kFfmpegName, installed, kFfmpegName); !ok)
    return discard(ok.failure());
  // Both programs are in place by now, so a failed cleanup does not fail the setup.
  fs::remove_all(unpacked, ec);
  fs::remove(archive, ec);
  emit_setup_progress(app, "done", kDisplayName);
  return path_text(installed);
}

}  // namespace zorv
