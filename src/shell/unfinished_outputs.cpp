/*
 * Pairs each output in progress with a small record file, so that a record without a living writer
 * points to leftovers. The constructor writes the record once the output exists, finish renames
 * the output into place, and the destructor removes an unfinished output and then the record.
 * remove_unfinished_outputs reads the records of earlier runs and deletes through remove_output,
 * which checks type and name first. The records folder is shared by all processes that use the
 * same data folder.
 */
#include "shell/unfinished_outputs.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "core/files.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The kind is a record's first line and the path is all the rest, so even a path holding a newline
// reads back whole.
constexpr std::string_view kFileKind = "file\n";
constexpr std::string_view kFolderKind = "folder\n";

std::optional<fs::path> records_folder() {
  auto data = data_dir();
  if (!data) return std::nullopt;
  return *data / "unfinished";
}

// "<pid>-<n>": the writer's process and a number of its own. A missing data folder records nothing:
// the output is then only removed on the ways out the program lives through.
fs::path write_record(const fs::path& path, bool folder) {
  // Atomic, so that threads draw different numbers: the third record of process 812 is "812-3".
  static std::atomic<unsigned long> counter{0};
  const auto records = records_folder();
  if (!records) return {};
  std::error_code ec;
  fs::create_directories(*records, ec);
  const fs::path record = *records / (std::to_string(::getpid()) + "-" + std::to_string(++counter));
  const std::string text = std::string(folder ? kFolderKind : kFileKind) + path.string();
  if (!write_file_atomic(record, text)) return {};
  return record;
}

bool writer_is_running(std::string_view record_name) {
  int pid = 0;
  // Parsing stops at the dash, so "812-3" gives 812. A name that does not begin with a number has
  // no writer, and its record counts as left over.
  const auto [end, ec] = std::from_chars(record_name.data(), record_name.data() + record_name.size(), pid);
  if (ec != std::errc() || end == record_name.data() || pid <= 0) return false;
  return platform::process_exists(pid);
}

void remove_output(const fs::path& path, bool folder) {
  struct stat st {};
  // A record is only text, and something else may stand at its path by now: the type and the name
  // must both fit the recorded kind before anything is deleted.
  if (::lstat(path.c_str(), &st) != 0) return;
  const std::string name = path.filename().string();
  std::error_code ec;
  if (folder && S_ISDIR(st.st_mode) && is_scratch_folder_name(name))
    fs::remove_all(path, ec);
  else if (!folder && S_ISREG(st.st_mode) && is_atomic_temp_name(name))
    platform::remove_file(path);
}

}  // namespace

UnfinishedOutput::UnfinishedOutput(fs::path path, fs::path final_path, bool folder)
    : path_(std::move(path)), final_path_(std::move(final_path)), folder_(folder) {
  record_ = write_record(path_, folder_);
}

UnfinishedOutput::UnfinishedOutput(UnfinishedOutput&& other) noexcept
    : path_(std::move(other.path_)),
      final_path_(std::move(other.final_path_)),
      in_(std::move(other.in_)),
      file_(std::move(other.file_)),
      record_(std::move(other.record_)),
      folder_(other.folder_),
      finished_(other.finished_) {
  // The emptied object must do nothing when destroyed, or it would delete the output and the
  // record that the new owner holds.
  other.finished_ = true;
  other.record_.clear();
}

Result<UnfinishedOutput> UnfinishedOutput::file_beside(const fs::path& final_path) {
  auto temp = create_temp_beside(final_path);
  if (!temp) return temp.failure();
  return UnfinishedOutput(std::move(*temp), final_path, false);
}

Result<UnfinishedOutput> UnfinishedOutput::file_in(const platform::OpenedFile& folder, const std::string& leaf) {
  // The object keeps its own handle on the folder, for finish and the destructor. Taking it first
  // means a failure here leaves no temporary file.
  auto in = folder.duplicate();
  if (!in) return in.failure();
  auto temp = create_temp_in(folder, leaf);
  if (!temp) return temp.failure();
  UnfinishedOutput made(folder.real_path() / temp->name, leaf, false);
  made.in_.emplace(std::move(*in));
  made.file_ = std::move(temp->file);
  return made;
}

UnfinishedOutput UnfinishedOutput::scratch_folder(const fs::path& folder) { return UnfinishedOutput(folder, {}, true); }

UnfinishedOutput::~UnfinishedOutput() {
  if (!finished_ && in_)
    in_->remove_entry(path_.filename().native());
  else if (!finished_)
    remove_output(path_, folder_);
  // The record goes last: a program killed between the two steps leaves a record whose output is
  // gone, which the next start simply drops.
  if (!record_.empty()) platform::remove_file(record_);
}

std::string UnfinishedOutput::descriptor_name() const { return platform::descriptor_name(file_.get()); }

bool UnfinishedOutput::has_content() const {
  struct stat st {};
  const int got = in_ ? ::fstat(file_.get(), &st) : ::stat(path_.c_str(), &st);
  return got == 0 && st.st_size > 0;
}

Result<void> UnfinishedOutput::finish() {
  if (in_) {
    TempFileIn temp{std::move(file_), path_.filename().native()};
    if (auto replaced = replace_in(*in_, temp, final_path_.native()); !replaced) return replaced;
  } else if (auto replaced = replace_with(path_, final_path_); !replaced) {
    return replaced;
  }
  // Set only once the rename has worked; after a failure the destructor still clears the temporary
  // file away.
  finished_ = true;
  return {};
}

void remove_unfinished_outputs() {
  const auto records = records_folder();
  if (!records) return;
  std::error_code ec;
  for (fs::directory_iterator it(*records, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path record = it->path();
    const std::string name = record.filename().string();
    // The output of a running writer may still be growing, so its record is left alone too.
    if (name.starts_with(".") || writer_is_running(name)) continue;
    const auto text = read_file_bytes(record);
    if (!text) continue;
    const bool folder = text->starts_with(kFolderKind);
    // A text with neither kind line names nothing to delete; only the record itself goes.
    if (folder || text->starts_with(kFileKind))
      remove_output(text->substr(folder ? kFolderKind.size() : kFileKind.size()), folder);
    platform::remove_file(record);
  }
}

}  // namespace zorv
