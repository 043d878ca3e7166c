#include "setup/runtime_install.hpp"

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"
#include "setup/archive_extract.hpp"
#include "setup/disk_space.hpp"
#include "setup/downloader.hpp"
#include "setup/models_folder.hpp"
#include "setup/no_data_folder.hpp"
#include "setup/path_claim.hpp"
#include "setup/runtime_manifest.hpp"
#include "setup/setup_progress.hpp"
#include "setup/sha256.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

constexpr const char* kDisplayName = "Python runtime";
constexpr const char* kNameInText = "the Python runtime";

std::string part_file_name(size_t index) {
  const std::string number = std::to_string(index);
  return "runtime.part" + std::string(number.size() < 2 ? 1 : 0, '0') + number;
}

Result<void> append_file(int out, const fs::path& part, const fs::path& folder) {
  const auto in = platform::open_file(part, platform::OpenFor::Reading);
  if (!in) return platform::os_failure(errno, part);
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = platform::read_some(in.get(), buf.data(), buf.size());
    if (n < 0) return platform::os_failure(errno, part);
    if (n == 0) return {};
    if (const int e = platform::write_all(out, std::string_view(buf.data(), static_cast<size_t>(n))); e != 0)
      return setup_write_failure(e, kNameInText, folder, folder);
  }
}

/** Downloads each part and appends it to the archive, then checks the joined archive's digest. */
Result<void> download_parts(AppHandle& app, const RuntimePack& pack, const fs::path& downloads,
                            const fs::path& archive) {
  std::error_code ec;
  fs::create_directories(downloads, ec);
  if (ec) return platform::os_failure(ec, downloads);
  fs::remove(archive, ec);
  auto out = platform::open_file(archive, platform::OpenFor::Replacing);
  if (!out) return platform::os_failure(errno, archive);
  const std::string base = runtime_parts_base(pack.url);
  const size_t n = pack.parts->size();
  for (size_t i = 0; i < n; ++i) {
    const auto name = runtime_part_name((*pack.parts)[i]);
    if (!name) return fail(FailureKind::invalid_input, "parts", "Bad part name in the manifest.");
    const fs::path part = downloads / part_file_name(i);
    const std::string shown = std::string(kDisplayName) + " " + std::to_string(i + 1) + "/" + std::to_string(n);
    if (auto got = download_verified({app, base + "/" + *name, part, shown, std::nullopt, std::nullopt}); !got)
      return got;
    if (auto appended = append_file(out.get(), part, downloads); !appended) return appended;
    fs::remove(part, ec);
  }
  if (const int e = out.close(); e != 0) return platform::os_failure(e, archive);
  emit_setup_progress(app, "verify", kDisplayName);
  auto digest = sha256_of_file(archive);
  if (!digest) return digest.failure();
  if (!digest_matches(*digest, pack.sha256)) {
    fs::remove(archive, ec);
    return fail(FailureKind::untrusted, pack.url,
                "Checksum mismatch for the Python runtime; the download was discarded.");
  }
  return {};
}

fs::path previous_marker(const fs::path& data) { return data / "runtime.old.ready"; }

/**
 * Puts the unpacked tree in place and then writes the marker, so a marker always describes the tree
 * beside it. The old runtime is set aside with its own marker until the new one is marked; when a step
 * fails both are put back, and a replacement cut short is settled at the next start.
 */
Result<void> replace_runtime(const fs::path& data, const fs::path& unpacked, const std::string& version) {
  const fs::path runtime = data / "runtime";
  const fs::path previous = data / "runtime.old";
  const fs::path marker = data / "runtime.ready";
  std::error_code ec;
  fs::remove_all(previous, ec);
  fs::remove(previous_marker(data), ec);
  const bool had_marker = path_exists(marker);
  if (had_marker) {
    fs::rename(marker, previous_marker(data), ec);
    if (ec) return platform::os_failure(ec, marker);
  }
  const bool had_runtime = path_exists(runtime);
  if (had_runtime) fs::rename(runtime, previous, ec);
  const auto restore_previous = [&] {
    std::error_code restore_ec;
    if (had_runtime) fs::rename(previous, runtime, restore_ec);
    if (had_marker) fs::rename(previous_marker(data), marker, restore_ec);
  };
  if (ec) {
    restore_previous();
    return platform::os_failure(ec, runtime);
  }
  fs::rename(unpacked, runtime, ec);
  if (ec) {
    restore_previous();
    return platform::os_failure(ec, runtime);
  }
  if (auto marked = write_file_atomic(marker, version); !marked) {
    fs::rename(runtime, unpacked, ec);  // back to the staging folder, which the caller removes
    restore_previous();
    return marked;
  }
  fs::remove_all(previous, ec);
  fs::remove(previous_marker(data), ec);
  return {};
}

}  // namespace

Result<std::string> setup_runtime(AppHandle& app, const std::string& manifest_url) {
  const auto data = data_dir();
  if (!data) return no_data_folder();
  std::error_code ec;
  fs::create_directories(*data, ec);
  if (ec) return platform::os_failure(ec, *data);
  // One installation at a time: a second run waits rather than sharing the archive and folders,
  // and one that waited for an installation to finish takes it instead of fetching it again.
  const bool was_installed = runtime_installed_in(*data);
  const PathClaim claim(*data / "runtime.tmp");
  if (!was_installed && runtime_installed_in(*data)) return path_text(*data / "runtime");

  auto pack = fetch_runtime_manifest(manifest_url);
  if (!pack) return pack.failure();
  const fs::path downloads = *data / "downloads";
  const fs::path archive = downloads / "runtime.archive";
  if (pack->parts) {
    if (auto got = download_parts(app, *pack, downloads, archive); !got) return got.failure();
  } else if (auto got = download_verified({app, pack->url, archive, kDisplayName, pack->sha256, std::nullopt}); !got) {
    return got.failure();
  }

  emit_setup_progress(app, "unpack", kDisplayName);
  const fs::path unpacked = *data / "runtime.tmp";
  // Whatever fails from here on, nothing of this attempt stays.
  const auto discard = [&](Failure why) { return discard_unpack_attempt(unpacked, archive, std::move(why)); };
  if (auto done = unpack_into_empty_folder(archive, unpacked, kNameInText, "Unpacking the runtime failed."); !done)
    return discard(done.failure());
  if (!path_is_file(unpacked / kRuntimePython))
    return discard(fail(FailureKind::not_found, kRuntimePython,
                        std::string("The runtime pack has no ") + kRuntimePython + " at its top level."));
  const fs::path runtime = *data / "runtime";
  if (auto placed = replace_runtime(*data, unpacked, pack->version); !placed) return discard(placed.failure());
  fs::remove(archive, ec);
  emit_setup_progress(app, "done", kDisplayName);
  return path_text(runtime);
}

bool settle_runtime_replacement(const fs::path& data) {
  const fs::path previous = data / "runtime.old";
  std::error_code ec;
  if (path_exists(data / "runtime.ready")) {
    // The new runtime was marked: what was set aside is no longer wanted.
    const bool leftover = path_exists(previous) || path_exists(previous_marker(data));
    fs::remove_all(previous, ec);
    fs::remove(previous_marker(data), ec);
    return leftover;
  }
  if (!path_exists(previous_marker(data))) return false;
  // Cut short before the new one was marked: an unmarked tree in its place is not kept.
  if (path_exists(previous)) {
    fs::remove_all(data / "runtime", ec);
    fs::rename(previous, data / "runtime", ec);
  }
  fs::rename(previous_marker(data), data / "runtime.ready", ec);
  return true;
}

}  // namespace zorv
