/*
 * Builds a chain of folders joined by pairs of links, so the number of paths doubles at each
 * level: 3 levels give 8 paths to d3.
 */
#include "support/link_diamonds.hpp"

#include <string>

namespace zorv::test {

namespace fs = std::filesystem;

fs::path make_link_diamonds(const fs::path& top, int levels) {
  const fs::path levels_dir = top.parent_path() / (top.filename().string() + ".levels");
  fs::create_directories(top);
  fs::path from = top;
  for (int i = 1; i <= levels; ++i) {
    const fs::path next = levels_dir / ("d" + std::to_string(i));
    fs::create_directories(next);
    fs::create_directory_symlink(next, from / "a");
    fs::create_directory_symlink(next, from / "b");
    from = next;
  }
  // With zero levels this is `top` itself.
  return from;
}

}  // namespace zorv::test
