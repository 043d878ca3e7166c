#include "media/output_mark.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <utility>

#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

using Stamp = std::pair<long long, long>;

// The disk's own stamp of a file made now: a nameless one, gone when closed. The kernel stamps files
// with its coarse clock, which a precise reading of the wall clock can be ahead of.
std::optional<Stamp> stamp_of_new_file() {
  const auto backend = backend_dir();
  if (!backend) return std::nullopt;
  const int fd = ::open(engine_output_dir(*backend).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool read = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!read) return std::nullopt;
  return Stamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::optional<Stamp> read_mark(std::string_view mark) {
  const size_t dot = mark.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  Stamp s{};
  const auto whole = mark.substr(0, dot), part = mark.substr(dot + 1);
  if (std::from_chars(whole.data(), whole.data() + whole.size(), s.first).ptr != whole.data() + whole.size() ||
      std::from_chars(part.data(), part.data() + part.size(), s.second).ptr != part.data() + part.size() ||
      whole.empty() || part.empty())
    return std::nullopt;
  return s;
}

}  // namespace

std::string output_mark() {
  auto stamp = stamp_of_new_file();
  if (!stamp) {
    // A disk without nameless files: the kernel's coarse clock is the one it stamps with.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    stamp = Stamp{now.tv_sec, now.tv_nsec};
  }
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%09ld", stamp->first, stamp->second);
  return text;
}

Result<bool> changed_since(const std::filesystem::path& file, std::string_view mark) {
  const auto since = read_mark(mark);
  if (!since) return fail(FailureKind::invalid_input, mark);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  return Stamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec} >= *since;
}

}  // namespace zorv
