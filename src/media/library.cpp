#include "media/library.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/folder_walk.hpp"
#include "core/text.hpp"
#include "media/output_folder.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 10> kMediaExtensions = {"mp4",  "mov", "m4v",  "png",  "jpg",
                                                               "jpeg", "gif", "webm", "webp", "glb"};
constexpr std::array<std::string_view, 10> kSoundExtensions = {"wav", "mp3", "flac", "ogg", "m4a",
                                                               "aac", "mp4", "mov",  "mkv", "webm"};

// The thumbnail cache, and the work folders of the storyboard join (".tmp_" and its time stamp),
// whose half-made shots are no results.
bool is_excluded_component(std::string_view part) {
  if (part == ".zorvthumbs" || part == ".tmp") return true;
  constexpr std::string_view work_prefix = ".tmp_";
  if (part.size() <= work_prefix.size() || part.substr(0, work_prefix.size()) != work_prefix) return false;
  return std::all_of(part.begin() + work_prefix.size(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_excluded_component(const fs::path& path) {
  return std::any_of(path.begin(), path.end(),
                     [](const fs::path& part) { return is_excluded_component(part.native()); });
}

template <size_t N>
bool has_extension(std::string_view name, const std::array<std::string_view, N>& extensions, bool any_case) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = any_case ? ascii_lower(name.substr(dot + 1)) : std::string(name.substr(dot + 1));
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Cameras and phones write their names in capitals ("IMG_0001.MOV"), as recorders do ("TAKE1.WAV").
bool is_media_name(std::string_view name) { return has_extension(name, kMediaExtensions, true); }

bool is_sound_name(std::string_view name) { return has_extension(name, kSoundExtensions, true); }

uint64_t seconds_since_1970(const struct stat& st) { return st.st_mtim.tv_sec > 0 ? uint64_t(st.st_mtim.tv_sec) : 0; }

struct Walk {
  const fs::path& root;
  std::vector<LibraryEntry>& entries;
  ListedName listed;
  FolderWalkGuard guard;
};

void walk_folder(Walk& walk, const fs::path& folder, size_t depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().native();
    const auto listed = [&] {
      return !name.empty() && name[0] != '.' && !has_excluded_component(path) && walk.listed(name);
    };
    // The listing tells most entries' kind without a call: a plain file not listed costs none, and a
    // listed one only the look at its own entry.
    std::error_code kind_ec;
    const bool plain_file = it->symlink_status(kind_ec).type() == fs::file_type::regular && !kind_ec;
    if (plain_file && !listed()) continue;
    struct stat st {};
    if ((plain_file ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) continue;  // gone, or dangling
    if (S_ISDIR(st.st_mode)) {
      if (walk.guard.enter(path, st, depth + 1)) walk_folder(walk, path, depth + 1);
      continue;
    }
    if (!plain_file && !listed()) continue;
    // A FIFO or a device named like a picture would hang whoever opens it; a link leading out of the
    // folder would show a file the page may not load. A plain file's own entry was looked at above,
    // so one swapped for a link meanwhile is no regular file there.
    if (!S_ISREG(st.st_mode) || (!plain_file && !walk.guard.stays_inside(path))) continue;
    std::string subfolder = path.parent_path().lexically_relative(walk.root).generic_string();
    if (subfolder == ".") subfolder.clear();
    walk.entries.push_back(
        {path_for_page(name), path_for_page(subfolder), seconds_since_1970(st), static_cast<uint64_t>(st.st_size)});
  }
}

Answer listing(ListedName listed) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const fs::path output = engine_output_dir(*backend);
  if (auto dangling = dangling_link_failure(output)) return *dangling;
  // A missing folder is an empty library; one that exists but cannot be read is a failure.
  std::error_code ec;
  if (fs::directory_iterator probe(output, ec); ec && ec != std::errc::no_such_file_or_directory)
    return platform::os_failure(ec, output);
  std::vector<LibraryEntry> entries;
  walk_outputs(output, entries, listed);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LibraryEntry& a, const LibraryEntry& b) { return a.modified > b.modified; });
  if (entries.size() > kLibraryLimit) entries.resize(kLibraryLimit);
  Json answer = Json::array();
  for (auto& e : entries)
    answer.push_back({{"name", std::move(e.name)},
                      {"subfolder", std::move(e.subfolder)},
                      {"modified", e.modified},
                      {"size", e.size}});
  return answer;
}

}  // namespace

void walk_outputs(const fs::path& root, std::vector<LibraryEntry>& entries, ListedName listed) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return;
  Walk walk{root, entries, listed, {}};
  if (walk.guard.enter(root, st, 0)) walk_folder(walk, root, 0);
}

Answer library_listing() { return listing(is_media_name); }
Answer sound_listing() { return listing(is_sound_name); }

}  // namespace zorv
