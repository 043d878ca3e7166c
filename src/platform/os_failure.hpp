#pragma once
// The one place an operating-system error becomes a failure: its number decides the kind, the item is
// what the user knows (the missing folder, the file used as a folder), and the system's own English
// description with the error's number (never the locale's translation) is kept only as the detail for the app log.
#include <filesystem>
#include <system_error>

#include "core/failure.hpp"

namespace zorv::platform {

/** The kind an `errno` value is. */
FailureKind os_failure_kind(int error_number);

/** The system's English wording for an `errno` value, "No such file or directory (os error 2)", for the log. */
std::string os_error_detail(int error_number);

/**
 * An operation on `item` the system refused with `error_number`, as the sentence of its kind. The item
 * is narrowed to the part of the path the error is about: the first missing folder of a path, the file
 * a path goes through as if it were a folder, the folder that holds a file on a read-only disk, the
 * name that is too long.
 */
Failure os_failure(int error_number, const std::filesystem::path& item);

/**
 * Making the entry `item` names (a file, a folder, a rename to it) failed with `error_number`: as
 * os_failure, but a name the disk refuses by its rules (FAT and exFAT take none of : * ? " < > | \ nor
 * control characters; they answer EPERM, EINVAL or ENOENT) is told as that rule.
 */
Failure creation_failure(int error_number, const std::filesystem::path& item);

/** The same for a std::error_code from <filesystem>; one of another category keeps its own message. */
Failure os_failure(const std::error_code& ec, const std::filesystem::path& item);

/** An operation about no file (a pipe, a process) the system refused. */
Failure os_failure(int error_number);

}  // namespace zorv::platform
