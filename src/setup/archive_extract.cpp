#include "setup/archive_extract.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "platform/os_failure.hpp"
#include "setup/disk_space.hpp"
#include "shell/app_log.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using ReaderPtr = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriterPtr = std::unique_ptr<archive, decltype(&archive_write_free)>;

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "archive error";
}

bool has_dot_dot(const fs::path& p) {
  for (const auto& part : p)
    if (part == "..") return true;
  return false;
}

/** A relative name that stays below the extraction folder, or none. */
bool is_contained_name(const fs::path& name) {
  return !name.empty() && !name.is_absolute() && !name.has_root_directory() && !has_dot_dot(name);
}

/** A link target, read from the folder the link sits in, that still resolves below the root. */
bool link_stays_inside(const fs::path& link_name, const fs::path& target) {
  if (target.empty() || target.is_absolute() || target.has_root_directory()) return false;
  const fs::path resolved = (link_name.parent_path() / target).lexically_normal();
  return resolved.empty() || *resolved.begin() != "..";
}

// An entry that would land outside the folder: the archive is not to be trusted.
Failure leads_outside(const std::string& name, std::string text) {
  return fail(FailureKind::untrusted, name, std::move(text) + ": " + name);
}

Result<void> check_entry(archive_entry* entry, const fs::path& name) {
  const std::string shown = name.string();
  if (!is_contained_name(name)) return leads_outside(shown, "unsafe entry name");
  if (const char* hard = archive_entry_hardlink(entry); hard && !is_contained_name(hard))
    return leads_outside(shown, "hard link leads outside the archive");
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      break;
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(name, target)) return leads_outside(shown, "link leads outside the archive");
      break;
    }
    default:
      return fail(FailureKind::unsupported, shown, "unsupported entry type: " + shown);
  }
  return {};
}

// Why an unpack stopped is worded for the log; the kind tells a full disk from a broken or hostile archive.

/** The archive cannot be read at this point. */
Failure broken_archive(archive* a) { return fail(FailureKind::invalid_input, "", archive_error(a)); }

Failure write_failure(archive* writer, const fs::path& name) {
  return fail(platform::os_failure_kind(archive_errno(writer)), "",
              "cannot write " + name.string() + ": " + archive_error(writer));
}

// The disk writer answers a failed write with a warning and pads the file with zeros when the entry
// ends, so anything but a clean write is a failure here.
Result<void> copy_data(archive* reader, archive* writer, const fs::path& name) {
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return {};
    if (r != ARCHIVE_OK) return broken_archive(reader);
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) return write_failure(writer, name);
  }
}

/** A regular file on disk must hold as many bytes as its entry says. */
Result<void> check_written_size(archive_entry* entry, const fs::path& on_disk, const fs::path& name) {
  if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || !archive_entry_size_is_set(entry))
    return {};
  std::error_code ec;
  const auto size = fs::file_size(on_disk, ec);
  if (ec || size != static_cast<uintmax_t>(archive_entry_size(entry)))
    return fail(FailureKind::other, "", "entry written short: " + name.string());
  return {};
}

/** Links that point back up through other links can pass the name test; resolve each on disk. */
Result<void> check_links_on_disk(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec)) continue;
    // Resolved from the link's own folder, so a dangling target is judged by where it would point.
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (ec)
      return fail(platform::os_failure_kind(ec.value()), it->path().native(),
                  "link cannot be read: " + it->path().string());
    const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / target, ec);
    if (ec)
      return fail(platform::os_failure_kind(ec.value()), it->path().native(),
                  "link cannot be resolved: " + it->path().string());
    const auto rel = resolved.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..")
      return leads_outside(it->path().string(), "link leads outside the archive");
  }
  if (ec) return fail(platform::os_failure_kind(ec.value()), root.native(), "extracted files cannot be listed");
  return {};
}

Result<void> extract(const fs::path& archive_path, const fs::path& dest) {
  // Links on the way to the folder itself are resolved first: the writer refuses to follow any.
  std::error_code ec;
  const fs::path root = fs::canonical(dest, ec);
  if (ec) return fail(platform::os_failure_kind(ec.value()), "", "extraction folder unavailable");

  ReaderPtr reader(archive_read_new(), archive_read_free);
  WriterPtr writer(archive_write_disk_new(), archive_write_free);
  if (!reader || !writer) return fail(FailureKind::other, "", "out of memory");
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  archive_read_support_format_zip(reader.get());
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
    return broken_archive(reader.get());

  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return broken_archive(reader.get());
    const char* raw_name = archive_entry_pathname(entry);
    const fs::path name = fs::path(raw_name ? raw_name : "").lexically_normal();
    if (name == "." || name == "./") continue;  // the archive's own top folder
    if (auto ok = check_entry(entry, name); !ok) return ok;

    archive_entry_set_pathname(entry, (root / name).c_str());
    if (const char* hard = archive_entry_hardlink(entry))
      archive_entry_set_hardlink(entry, (root / fs::path(hard).lexically_normal()).c_str());
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);

    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return write_failure(writer.get(), name);
    if (archive_entry_size(entry) > 0 || archive_entry_filetype(entry) == AE_IFREG)
      if (auto copied = copy_data(reader.get(), writer.get(), name); !copied) return copied;
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return write_failure(writer.get(), name);
    if (auto sized = check_written_size(entry, root / name, name); !sized) return sized;
  }
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) return broken_archive(writer.get());
  return check_links_on_disk(root);
}

}  // namespace

Result<void> extract_archive_safely(const fs::path& archive_path, const fs::path& dest) {
  if (auto done = extract(archive_path, dest); !done) return fail(done.kind(), archive_path.native(), done.error());
  return {};
}

Result<void> unpack_into_empty_folder(const fs::path& archive, const fs::path& folder, const std::string& name,
                                      const std::string& failed_text) {
  std::error_code ec;
  fs::remove_all(folder, ec);  // a failure shows up as the creation's or the unpack's
  fs::create_directories(folder, ec);
  if (ec) return setup_write_failure(ec.value(), name, folder.parent_path(), folder);
  const auto done = extract(archive, folder);
  if (done) return {};
  append_app_log("setup: unpacking " + name + " failed: " + done.error());
  fs::remove_all(folder, ec);
  if (done.kind() == FailureKind::no_space)
    return fail(FailureKind::no_space, folder.parent_path().native(), disk_full_text(name, folder.parent_path()));
  return fail(done.kind(), archive.native(), failed_text);
}

Failure discard_unpack_attempt(const fs::path& folder, const fs::path& archive, Failure why) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::remove(archive, ec);
  return why;
}

}  // namespace zorv
