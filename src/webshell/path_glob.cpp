/*
 * Cuts pattern and path at their slashes and walks the two lists of segments side by side:
 * match_from pairs the segments and segment_match settles the wildcards inside one name. The
 * segments are views into the caller's text and must not outlive it.
 */
#include "webshell/path_glob.hpp"

#include <vector>

namespace zorv::webshell {
namespace {

std::vector<std::string_view> segments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t slash = text.find('/', start);
    const size_t end = slash == std::string_view::npos ? text.size() : slash;
    if (end > start) out.push_back(text.substr(start, end - start));  // empty segments carry no name
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

bool segment_match(std::string_view pattern, std::string_view name) {
  // Iterative '*' matching with one backtrack point: linear enough for path segments.
  size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      // The star first stands for nothing; on a later mismatch it takes one character more. With
      // "a*c" on "abcc" it ends up covering "bc".
      star_n = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool match_from(const std::vector<std::string_view>& pat, size_t pi, const std::vector<std::string_view>& path,
                size_t si) {
  while (pi < pat.size()) {
    if (pat[pi] == "**") {
      while (pi + 1 < pat.size() && pat[pi + 1] == "**") ++pi;
      if (pi + 1 == pat.size()) return true;
      for (size_t k = si; k <= path.size(); ++k)
        if (match_from(pat, pi + 1, path, k)) return true;
      return false;
    }
    if (si == path.size() || !segment_match(pat[pi], path[si])) return false;
    ++pi;
    ++si;
  }
  return si == path.size();
}

}  // namespace

bool path_glob_match(std::string_view pattern, std::string_view path) {
  // segments() drops a leading slash, so it has to be compared here: "/a" does not match "a".
  if (!pattern.empty() && pattern.front() == '/' && (path.empty() || path.front() != '/')) return false;
  return match_from(segments(pattern), 0, segments(path), 0);
}

}  // namespace zorv::webshell
