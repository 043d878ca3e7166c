#include "shell/app_log.hpp"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/file_system.hpp"
#include "platform/retrying_io.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string record_for(std::string_view line) {
  const std::time_t now = std::time(nullptr);
  std::string record = std::to_string(now < 0 ? 0 : now);
  record += ' ';
  if (line.size() <= kAppLogLineBytes) {
    record += line;
  } else {
    size_t cut = kAppLogLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    record += line.substr(0, cut);
    record += " [" + std::to_string(line.size() - cut) + " more bytes cut]";
  }
  record += '\n';
  return record;
}

platform::UniqueFd open_log(const fs::path& file) {
  return platform::open_file(file, platform::OpenFor::Appending, 0600);
}

// The open log, locked against the program's other processes; a full one is first moved aside.
platform::UniqueFd locked_log(const fs::path& file) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto log = open_log(file);
    if (!log) return log;
    struct stat open_st {
    }, named_st{};
    // Unlocked is still better than lost.
    if (platform::lock_file(log.get()) != 0 || ::fstat(log.get(), &open_st) != 0) return log;
    // Another process may have moved the file aside while this one waited for the lock.
    if (::stat(file.c_str(), &named_st) != 0 || named_st.st_ino != open_st.st_ino) continue;
    if (static_cast<size_t>(open_st.st_size) < kAppLogRotateBytes) return log;
    fs::path previous = file;
    previous += ".1";
    platform::rename_entry(file, previous);
  }
  return open_log(file);
}

}  // namespace

void append_app_log(std::string_view line) {
  const auto logs = logs_dir();
  if (!logs) return;
  const std::string record = record_for(line);
  const auto log = locked_log(*logs / "zorv-ai.log");
  if (!log) return;
  // Written under the lock, so records from several writers never interleave inside a line.
  (void)platform::write_all(log.get(), record);
}

}  // namespace zorv
