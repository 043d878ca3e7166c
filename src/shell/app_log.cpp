#include "shell/app_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "shell/locators.hpp"

namespace zorv {

void append_app_log(std::string_view line) {
  const auto logs = logs_dir();
  if (!logs) return;
  const int fd = ::open((*logs / "zorv-ai.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::time_t now = std::time(nullptr);
  std::string record = std::to_string(now < 0 ? 0 : now);
  record += ' ';
  record += line;
  record += '\n';
  // One write, so records from several writers never interleave inside a line.
  (void)!::write(fd, record.data(), record.size());
  ::close(fd);
}

}  // namespace zorv
