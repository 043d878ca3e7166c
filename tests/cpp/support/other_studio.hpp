#pragma once
// Another studio on a data folder, as far as the folder can tell: its lock held by an open file of
// its own (a lock is the open file's, so this process counts as another studio to itself).
#include <filesystem>

namespace zorv::test {

class OtherStudio {
 public:
  explicit OtherStudio(const std::filesystem::path& data);
  ~OtherStudio();
  OtherStudio(const OtherStudio&) = delete;
  OtherStudio& operator=(const OtherStudio&) = delete;

 private:
  int fd_;
};

}  // namespace zorv::test
