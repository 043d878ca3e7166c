#include "cloud/project_folders.hpp"

#include "core/text.hpp"

namespace zorv::cloud {
namespace {

constexpr size_t kMaxFolderName = 60;

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ';
}

}  // namespace

std::string project_subfolder(std::string_view project) {
  // Bytes of multi-byte characters are never ASCII, so dropping byte by byte drops whole characters.
  std::string joined;
  bool pending_blank = false;
  for (char c : trim(project)) {
    if (!is_kept(c)) continue;
    if (c == ' ') {
      pending_blank = !joined.empty();
      continue;
    }
    if (pending_blank) joined += '_';
    pending_blank = false;
    joined += c;
  }
  if (joined.size() > kMaxFolderName) joined.resize(kMaxFolderName);
  return joined.empty() ? std::string() : "projects/" + joined;
}

}  // namespace zorv::cloud
