#include "platform/os_failure.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/failure_text.hpp"
#include "core/text.hpp"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kNameMax = 255;

bool entry_missing(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) != 0 && errno == ENOENT;
}

// The highest folder of the path that is missing: writing into /a/b/c when /a/b is not there names /a/b.
fs::path first_missing(const fs::path& item) {
  fs::path at = item;
  for (fs::path up = at.parent_path(); !up.empty() && up != at && entry_missing(up); up = at.parent_path()) at = up;
  return at;
}

// The entry the path goes through as if it were a folder while it is a file.
fs::path file_used_as_folder(const fs::path& item) {
  fs::path at;
  for (const auto& part : item) {
    if (!at.empty()) {
      struct stat st {};
      if (::stat(at.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return at;
    }
    at /= part;
  }
  return item;
}

// The folder whose disk refuses writes: the item itself when it is one, otherwise the folder holding it.
fs::path read_only_folder(const fs::path& item) {
  struct stat st {};
  if (::stat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return item;
  return item.has_parent_path() ? item.parent_path() : item;
}

// The part of the path longer than one name may be; else its last name, which a longer name made
// from it (a temporary one beside it) outgrew.
std::string too_long_name(const fs::path& item) {
  for (const auto& part : item)
    if (part.native().size() > kNameMax) return part.native();
  return item.has_filename() ? item.filename().native() : item.native();
}

std::string narrowed_item(FailureKind kind, const fs::path& item) {
  if (item.empty()) return {};
  switch (kind) {
    case FailureKind::not_found:
      return first_missing(item).native();
    case FailureKind::not_a_folder:
      return file_used_as_folder(item).native();
    case FailureKind::read_only:
      return read_only_folder(item).native();
    case FailureKind::name_too_long:
      return too_long_name(item);
    default:
      return item.native();
  }
}

}  // namespace

FailureKind os_failure_kind(int error_number) {
  switch (error_number) {
    case ENOENT:
      return FailureKind::not_found;
    case EEXIST:
      return FailureKind::already_exists;
    case ENOTEMPTY:
      return FailureKind::not_empty;
    case ENOSPC:
    case EDQUOT:
      return FailureKind::no_space;
    case EROFS:
      return FailureKind::read_only;
    case EACCES:
    case EPERM:
      return FailureKind::permission;
    case ENAMETOOLONG:
      return FailureKind::name_too_long;
    case ENOTDIR:
      return FailureKind::not_a_folder;
    case EISDIR:
      return FailureKind::is_a_folder;
    case ELOOP:
      return FailureKind::link_loop;
    case EFBIG:
    case EOVERFLOW:
      return FailureKind::too_large;
    case EINVAL:
    case EILSEQ:
      return FailureKind::invalid_input;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
      return FailureKind::busy;
    case ETIMEDOUT:
      return FailureKind::timed_out;
    case ECANCELED:
    case EINTR:
      return FailureKind::cancelled;
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ECONNRESET:
    case ECONNABORTED:
      return FailureKind::network;
    case ECONNREFUSED:
      return FailureKind::refused;
    case ENOSYS:
    case EOPNOTSUPP:
    case EXDEV:
    case ENOEXEC:
      return FailureKind::unsupported;
    default:
      return FailureKind::other;
  }
}

std::string os_error_detail(int error_number) {
  // The untranslated description: the log reads the same under any locale.
  const char* description = ::strerrordesc_np(error_number);
  return std::string(description ? description : "Unknown error") + " (os error " + std::to_string(error_number) + ")";
}

Failure os_failure(int error_number, const fs::path& item) {
  const FailureKind kind = os_failure_kind(error_number);
  const std::string shown = narrowed_item(kind, item);
  Failure failure = fail(kind, shown);
  failure.detail = os_error_detail(error_number) + (item.empty() ? "" : ": " + path_text(item));
  return failure;
}

namespace {

// The characters of the name that disks without Linux names (FAT, exFAT) refuse, each once, as shown.
std::string refused_characters(std::string_view name) {
  std::string found;
  for (const char c : std::string_view("\\:*?\"<>|")) {
    if (name.find(c) == std::string_view::npos) continue;
    found += (found.empty() ? "" : " ") + std::string(1, c);
  }
  for (unsigned char c = 1; c < 0x20; ++c) {
    if (name.find(static_cast<char>(c)) == std::string_view::npos) continue;
    found += (found.empty() ? "" : " ") + shown_text(std::string(1, static_cast<char>(c)));
  }
  return found;
}

// The folder is there and this user may make entries in it: the failure was the name's.
bool folder_takes_entries(const fs::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

Failure creation_failure(int error_number, const fs::path& item) {
  if (error_number != EPERM && error_number != EINVAL && error_number != ENOENT && error_number != EILSEQ)
    return os_failure(error_number, item);
  const fs::path folder = item.has_parent_path() ? item.parent_path() : fs::path(".");
  const std::string refused = refused_characters(item.filename().native());
  if (refused.empty() || !folder_takes_entries(folder)) return os_failure(error_number, item);
  const bool one = refused.find(' ') == std::string::npos;
  Failure failure =
      fail(FailureKind::invalid_input, item.native(),
           "The disk that holds " + shown_text(path_text(folder)) + " does not allow the character" +
               (one ? " " : "s ") + refused + " in a name; choose a name without " + (one ? "it." : "them."));
  failure.detail = os_error_detail(error_number) + ": " + path_text(item);
  return failure;
}

Failure os_failure(const std::error_code& ec, const fs::path& item) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return os_failure(ec.value(), item);
  Failure failure = fail(FailureKind::other, path_text(item));
  failure.detail = ec.message();
  return failure;
}

Failure os_failure(int error_number) { return os_failure(error_number, fs::path()); }

}  // namespace zorv::platform
