/*
 * Keeps one autosave in a folder and lets the name it carries tell what happened to it last.
 * Taking it renames it to the restoring name and hands out its text; the next write then removes
 * that name, or a keep renames it to a stamped one. A restoring name found by a later take
 * therefore means that neither followed, and the file is set aside instead of being restored
 * again.
 */
#include "media/editor_autosave.hpp"

#include <cerrno>
#include <system_error>

#include "core/files.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "media/editor_files.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_system.hpp"
#include "shell/data_folder_lock.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAutosaveName = "autosave.zorvedit";
constexpr const char* kRestoringName = "autosave.restoring.zorvedit";

// Looks at the entry itself and not at what a link leads to, so a dangling link still counts as
// present. A status that cannot be read counts as absent.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

Result<std::string> set_aside(const fs::path& folder, const fs::path& file) {
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  const fs::path kept = folder / ("unrestored-autosave-" + *stamp + ".zorvedit");
  if (const int e = platform::rename_entry(file, kept); e != 0) return platform::os_failure(e, kept);
  return path_for_page(kept.native());
}

// Setting a file aside is a success without text; only a failed stamp or rename makes it a
// failure.
Result<TakenAutosave> kept_because(const fs::path& folder, const fs::path& file, std::string reason) {
  auto kept = set_aside(folder, file);
  if (!kept) return kept.failure();
  return TakenAutosave{std::nullopt, std::move(*kept), std::move(reason)};
}

}  // namespace

Result<TakenAutosave> take_autosave(const fs::path& folder) {
  // The running studio's project, perhaps under its restoring name while it works: not ours to take.
  if (data_folder_held_elsewhere())
    return fail(FailureKind::busy, folder.native(),
                "The autosave belongs to the studio that has this data folder open");
  const fs::path restoring = folder / kRestoringName;
  // Checked before the autosave: when both names exist, this take answers the leftover alone and
  // the autosave waits for the next take.
  if (entry_exists(restoring)) return kept_because(folder, restoring, "the studio stopped while restoring it");
  const fs::path autosave = folder / kAutosaveName;
  if (!entry_exists(autosave)) return TakenAutosave{};
  // Read before the rename, so a file that cannot be read is set aside with the read error and
  // never gets the restoring name.
  auto text = read_utf8_file(autosave, kProjectFileLimit);
  if (!text) return kept_because(folder, autosave, text.error());
  if (const int e = platform::rename_entry(autosave, restoring); e != 0) return platform::os_failure(e, restoring);
  return TakenAutosave{std::move(*text), std::nullopt, std::nullopt};
}

Result<void> write_autosave(const fs::path& folder, std::string_view text) {
  std::error_code ec;
  // The error is dropped here because make_folder then fails on the missing parent and reports it.
  fs::create_directories(folder.parent_path(), ec);
  if (const int e = platform::make_folder(folder, 0700); e != 0 && e != EEXIST) return platform::os_failure(e, folder);
  // Written before the restoring file is removed, so a failure here still leaves the project being
  // restored on disk.
  if (auto written = write_file_atomic(folder / kAutosaveName, text, 0600); !written) return written;
  // The project restored from it is in the newer file now.
  if (const int e = platform::remove_file(folder / kRestoringName); e != 0 && e != ENOENT)
    return platform::os_failure(e, folder / kRestoringName);
  return {};
}

Result<std::string> keep_autosave(const fs::path& folder) {
  const fs::path restoring = folder / kRestoringName;
  if (!entry_exists(restoring))
    return fail(FailureKind::not_found, restoring.native(), "No autosave is being restored");
  return set_aside(folder, restoring);
}

Result<fs::path> autosave_folder() {
  const auto data = data_dir();
  if (!data) return fail(FailureKind::not_found, "", "The data folder is unknown");
  return *data / "editor";
}

}  // namespace zorv
