/*
 * Takes an exclusive lock on a data folder's studio.lock and holds it for the object's lifetime.
 */
#include "support/other_studio.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace zorv::test {

OtherStudio::OtherStudio(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  fd_ = ::open((data / "studio.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB turns a lock held elsewhere into an error instead of a wait.
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("the data folder's lock is taken");
}

OtherStudio::~OtherStudio() { ::close(fd_); }

}  // namespace zorv::test
