#pragma once
// Writes small gzip-compressed tar archives for the unpacking tests, hostile entries included.
#include <filesystem>
#include <string>
#include <vector>

namespace zorv::test {

struct TarEntry {
  enum class Kind { File, Dir, Symlink, Hardlink, Fifo };
  std::string name;
  Kind kind = Kind::File;
  std::string content;  // File: the bytes; Symlink / Hardlink: the target
  int mode = 0644;

  static TarEntry file(std::string name, std::string content, int mode = 0644) {
    return {std::move(name), Kind::File, std::move(content), mode};
  }
  static TarEntry dir(std::string name) { return {std::move(name), Kind::Dir, "", 0755}; }
  static TarEntry symlink(std::string name, std::string target) {
    return {std::move(name), Kind::Symlink, std::move(target), 0777};
  }
};

void write_tar_gz(const std::filesystem::path& path, const std::vector<TarEntry>& entries);

/** The file's bytes (empty when it cannot be read). */
std::string read_whole(const std::filesystem::path& path);

}  // namespace zorv::test
