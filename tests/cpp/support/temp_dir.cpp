/*
 * Gives tests a private folder, dated files, and environment and current-folder changes that are
 * undone at the end of a scope. The destructors do the undoing, so the order in which a test
 * declares these objects decides the order of the clean-up.
 */
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace zorv::test {

void age(const std::filesystem::path& path, time_t seconds) {
  const time_t then = std::time(nullptr) - seconds;
  const struct timespec times[2] = {{then, 0}, {then, 0}};
  // A failed assertion returns from this function only; the calling test is marked as failed but
  // runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
  // mkdtemp fills in the X's inside the string itself, so it needs a writable buffer.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  // Resolves links in the temporary folder's own path, so that it compares equal to paths resolved
  // by the code under test.
  path_ = std::filesystem::canonical(tmpl);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable first so read-only fixtures can be removed too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Changing permissions follows links, so a link could alter an entry outside this folder.
    if (!it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::filesystem::path& rel, const std::string& content) const {
  const auto p = path_ / rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::filesystem::path TempDir::mkdir(const std::filesystem::path& rel) const {
  const auto p = path_ / rel;
  std::filesystem::create_directories(p);
  return p;
}

ScopedEnv::~ScopedEnv() {
  // Undone newest first. If PATH is set twice, the list holds the original and then the first new
  // value; going backwards ends on the original.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      ::unsetenv(it->first.c_str());
  }
}

ScopedEnv& ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  // Copied before the change below, since setenv may invalidate the pointer from getenv.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
  return *this;
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  // The error code overload keeps the destructor from throwing when the old folder is gone.
  std::filesystem::current_path(saved_, ec);
}

}  // namespace zorv::test
