/*
 * Reads whole files and writes them, either in place or by way of a temporary file that is renamed
 * over the target. An atomic write creates the temporary file in the target's folder, fills it,
 * sets its mode, syncs and closes it, and renames it last, so the target's name changes hands only
 * when the rest has succeeded. The same steps exist for plain paths and for an already opened
 * folder. Callers may also take a temporary file from create_temp_beside or create_temp_in, fill
 * it themselves and finish with replace_with or replace_in.
 */
#include "core/files.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/name_fit.hpp"
#include "core/private_files.hpp"
#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "platform/opened_file.hpp"
#include "platform/os_failure.hpp"
#include "platform/random_bytes.hpp"
#include "platform/retrying_io.hpp"

namespace zorv {
Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  const auto file = platform::open_file(path, platform::OpenFor::Reading);
  if (!file) return platform::os_failure(errno, path);
  std::string out;
  char buf[65536];
  for (;;) {
    // A count below the buffer's size is just progress; only 0 ends the loop, so the size need not
    // be known beforehand.
    const ssize_t n = platform::read_some(file.get(), buf, sizeof buf);
    if (n < 0) return platform::os_failure(errno, path);
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(*bytes)) return fail(FailureKind::invalid_input, path.native(), std::string(kInvalidUtf8Text));
  return bytes;
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, uint64_t limit) {
  const std::string name = path_text(path.filename());
  const auto file = platform::open_file(path, platform::OpenFor::ReadingNoWait);
  if (!file) return platform::os_failure(errno, path);
  struct stat st {};
  // Asked of the descriptor, not the path, so the status describes the file that was opened even
  // if the path names another by now.
  if (::fstat(file.get(), &st) != 0) return platform::os_failure(errno, path);
  return platform::read_whole_file(file.get(), st, name, limit);
}

namespace {

// Passes a read failure through unchanged. The bytes come without their path here, so the
// failure's item stays empty.
Result<std::string> as_utf8(Result<std::string> bytes) {
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(*bytes)) return fail(FailureKind::invalid_input, "", std::string(kInvalidUtf8Text));
  return bytes;
}

}  // namespace

Result<std::string> read_utf8_file(const std::filesystem::path& path, uint64_t limit) {
  return as_utf8(read_file_bytes(path, limit));
}

Result<std::string> read_utf8_opened(const platform::OpenedFile& file, uint64_t limit) {
  return as_utf8(platform::read_whole_file(file.fd(), file.status(), path_text(file.real_path().filename()), limit));
}

Result<void> write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  auto file = platform::open_file(path, platform::OpenFor::Replacing, 0666);
  if (!file) return platform::os_failure(errno, path);
  const int write_error = platform::write_all(file.get(), bytes);
  // Closed before either error is looked at, since some file systems report a failed write only on
  // close. The write's own error is answered first.
  const int close_error = file.close();
  if (write_error != 0) return platform::os_failure(write_error, path);
  if (close_error != 0) return platform::os_failure(close_error, path);
  return {};
}

namespace {

constexpr size_t kTempRandom = 6;

// "." + name + mark + the random part + `ext`, the name shortened to fit: a name at the file system's
// limit still gets a temporary file beside it.
std::string temp_name_template(const std::filesystem::path& path, std::string_view ext) {
  // For "/out/a.png" with the extension kept, the result is "/out/.a.png.zorv-tmp-XXXXXX.png".
  const std::string tail = std::string(kAtomicTempMark) + std::string(kTempRandom, 'X') + std::string(ext);
  const std::string name = fitted_name("." + path.filename().string(), tail);
  return path.parent_path().empty() ? name : (path.parent_path() / name).string();
}

// The extension kept after a temporary name's random part: "." and what follows, or empty; also
// empty when it leaves no room for a letter of the name.
std::string kept_extension(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  // The 2 stands for the leading "." and one letter of the name. An extension that does not fit is
  // dropped, not shortened, and a bare "." as in "a." counts as none.
  const bool fits = ext.size() + 2 + kAtomicTempMark.size() + kTempRandom <= kNameMax;
  return fits && ext.size() > 1 && ext.find('.', 1) == std::string::npos ? ext : std::string();
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. When stat
// fails for whatever reason, the mode for a new file is used.
unsigned replaced_file_mode(const std::filesystem::path& path, unsigned new_file_mode = 0644) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode;
}

// Fills the template's six "X" (followed by `suffix_length` more characters) as mkostemps does.
bool fill_temp_name(std::string& name, size_t suffix_length) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTempRandom];
  if (!platform::fill_random(random, sizeof random)) return false;
  // Found by counting from the end, so a name already filled can be filled again.
  // ".a.png.zorv-tmp-XXXXXX.png" has 26 characters, and 26 - 4 - 6 puts the random part at 16.
  const size_t start = name.size() - suffix_length - kTempRandom;
  for (size_t i = 0; i < kTempRandom; ++i) name[start + i] = kLetters[random[i] % kLetters.size()];
  return true;
}

}  // namespace

std::string atomic_temp_template(const std::filesystem::path& path) { return temp_name_template(path, ""); }

bool is_atomic_temp_name(std::string_view name) {
  if (name.size() < 2 + kAtomicTempMark.size() + kTempRandom || name.front() != '.') return false;
  // The last mark counts, as the original name may contain one itself. A position below 2 would
  // leave no letter between the leading "." and the mark. ".a.zorv-tmp-Ab12Cd" passes with the
  // mark at 2.
  const size_t mark = name.rfind(kAtomicTempMark);
  if (mark == std::string_view::npos || mark < 2) return false;
  const std::string_view rest = name.substr(mark + kAtomicTempMark.size());
  if (rest.size() == kTempRandom) return rest.find('.') == std::string_view::npos;
  // A kept extension: the random part, ".", then no further dot.
  return rest.size() > kTempRandom + 1 && rest[kTempRandom] == '.' &&
         rest.substr(0, kTempRandom).find('.') == std::string_view::npos &&
         rest.substr(kTempRandom + 1).find('.') == std::string_view::npos;
}

bool is_scratch_folder_name(std::string_view name) {
  // The prefix alone is refused, so ".tmp_12" passes while ".tmp_" and ".tmp_1a" do not.
  if (name.size() <= kScratchFolderPrefix.size() || !name.starts_with(kScratchFolderPrefix)) return false;
  return name.substr(kScratchFolderPrefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

Result<std::filesystem::path> create_temp_beside(const std::filesystem::path& path) {
  const std::string ext = kept_extension(path);
  std::string name = temp_name_template(path, ext);
  // The suffix length tells where the random part ends. A failure is reported about the target,
  // whose name the user knows, not the temporary one.
  if (!platform::create_unique_file(name, ext.size())) return platform::creation_failure(errno, path);
  return std::filesystem::path(name);
}

// On failure the temporary file stays where it is, and removing it is left to the caller.
Result<void> replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  // On the disk before the name: a crash right after the rename must not leave an empty file.
  auto file = platform::open_file(temp, platform::OpenFor::Reading);
  if (!file) return platform::os_failure(errno, path);
  int e = platform::sync_file(file.get());
  // The old mode must be read before the rename, while the path still leads to the file being
  // replaced.
  if (e == 0) e = platform::set_file_mode(file.get(), replaced_file_mode(path));
  file.close();
  if (e == 0) e = platform::rename_entry(temp, path);
  if (e != 0) return platform::creation_failure(e, path);
  return {};
}

Result<TempFileIn> create_temp_in(const platform::OpenedFile& folder, std::string_view leaf) {
  const std::filesystem::path leaf_path(leaf);
  const std::string ext = kept_extension(leaf_path);
  std::string name = temp_name_template(leaf_path, ext);
  // As mkostemps does: another name when one is taken.
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    // A fresh random part on each try. Only EEXIST leads to another try; other errors end the loop
    // at once, and a failure to get random bytes is reported as EIO.
    if (!fill_temp_name(name, ext.size())) return platform::os_failure(EIO, folder.real_path() / leaf_path);
    auto file = folder.create_file(name, 0600);
    if (file) return TempFileIn{std::move(file), name};
    if (errno != EEXIST) return platform::creation_failure(errno, folder.real_path() / leaf_path);
  }
  return platform::os_failure(EEXIST, folder.real_path() / leaf_path);
}

// Each step runs only if those before it succeeded, except the close. On failure the entry stays
// in the folder under temp.name for the caller to remove.
Result<void> replace_in(const platform::OpenedFile& folder, TempFileIn& temp, std::string_view leaf) {
  const std::string name(leaf);
  // On the disk before the name: a crash right after the rename must not leave an empty file.
  int e = platform::set_file_mode(temp.file.get(), folder.file_mode(name).value_or(0644));
  if (e == 0) e = platform::sync_file(temp.file.get());
  // Closes in either case, but its error counts only when nothing failed earlier, so the first
  // cause is the one reported.
  if (const int close_error = temp.file.close(); e == 0) e = close_error;
  if (e == 0) e = folder.rename_entry(temp.name, name);
  if (e != 0) return platform::creation_failure(e, folder.real_path() / name);
  return {};
}

Result<void> write_file_atomic_in(const platform::OpenedFile& folder, std::string_view leaf, std::string_view bytes) {
  auto temp = create_temp_in(folder, leaf);
  if (!temp) return temp.failure();
  const int e = platform::write_all(temp->file.get(), bytes);
  auto written =
      e == 0 ? replace_in(folder, *temp, leaf) : Result<void>(platform::os_failure(e, folder.real_path() / leaf));
  // Covers a failed write and a failed replacement alike; after a successful rename the temporary
  // name no longer exists.
  if (!written) folder.remove_entry(temp->name);
  return written;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomic(path, bytes, 0644);
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned new_file_mode) {
  std::string tmpl = atomic_temp_template(path);
  auto file = platform::create_unique_file(tmpl);
  if (!file) return platform::creation_failure(errno, path);
  // The temporary file is private; keep the mode of the file being replaced, else the caller's.
  const unsigned mode = replaced_file_mode(path, new_file_mode);
  int e = platform::write_all(file.get(), bytes);
  if (e == 0) e = platform::set_file_mode(file.get(), mode);
  if (e == 0) e = platform::sync_file(file.get());
  if (const int close_error = file.close(); e == 0) e = close_error;
  if (e == 0) e = platform::rename_entry(tmpl, path);
  if (e == 0) return {};
  // Reached only on failure. The error is already held in e, so the removal cannot overwrite it.
  platform::remove_file(tmpl);
  return platform::creation_failure(e, path);
}

}  // namespace zorv
