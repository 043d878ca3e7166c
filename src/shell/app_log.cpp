#include "shell/app_log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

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

int open_log(const fs::path& file) { return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644); }

// The open log, locked against the program's other processes; a full one is first moved aside.
int locked_log(const fs::path& file) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = open_log(file);
    if (fd < 0) return -1;
    struct stat open_st {
    }, named_st{};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &open_st) != 0) return fd;  // unlocked is still better than lost
    // Another process may have moved the file aside while this one waited for the lock.
    if (::stat(file.c_str(), &named_st) != 0 || named_st.st_ino != open_st.st_ino) {
      ::close(fd);
      continue;
    }
    if (static_cast<size_t>(open_st.st_size) < kAppLogRotateBytes) return fd;
    fs::path previous = file;
    previous += ".1";
    ::rename(file.c_str(), previous.c_str());
    ::close(fd);
  }
  return open_log(file);
}

}  // namespace

void append_app_log(std::string_view line) {
  const auto logs = logs_dir();
  if (!logs) return;
  const std::string record = record_for(line);
  const int fd = locked_log(*logs / "zorv-ai.log");
  if (fd < 0) return;
  // One write, so records from several writers never interleave inside a line.
  (void)!::write(fd, record.data(), record.size());
  ::close(fd);
}

}  // namespace zorv
