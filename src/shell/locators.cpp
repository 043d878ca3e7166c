/*
 * Finds folders and tools by testing environment overrides first and fixed places after them, and
 * answers none, or a bare tool name, when nothing fits. The product home is the base: the backend,
 * logs and presets lookups start from app_home, which knows a folder by the presets file in it.
 * ffprobe_path builds on ffmpeg_path, which builds on backend_dir and data_dir, so one override
 * can move several answers. The lookups only read the file system, except logs_dir, which may
 * create folders.
 */
#include "shell/locators.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "core/env.hpp"
#include "core/text.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_system.hpp"

namespace zorv {
namespace {

fs::path presets_marker(const fs::path& folder) { return folder / "presets" / "presets.json"; }

std::optional<fs::path> current_dir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  if (ec) return std::nullopt;
  return p;
}

// Climbs towards the root and answers the nearest folder that holds the marker, the start
// included. The start may be a file: for /opt/app/bin/tool the tests run on that path, then on
// /opt/app/bin, /opt/app, /opt and /.
std::optional<fs::path> search_upwards(fs::path start) {
  for (;;) {
    if (path_exists(presets_marker(start))) return start;
    if (!start.has_relative_path()) return std::nullopt;  // the root was tested
    auto parent = start.parent_path();
    if (parent == start) return std::nullopt;
    start = std::move(parent);
  }
}

}  // namespace

std::optional<fs::path> executable_path() {
  std::error_code ec;
  // The kernel keeps this link on the running binary, so neither the working directory nor PATH
  // matters.
  auto p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

bool path_exists(const fs::path& p) {
  std::error_code ec;
  // An error, such as a parent folder that may not be searched, reads as "not there" instead of
  // throwing.
  return fs::exists(p, ec);
}

bool path_is_file(const fs::path& p) {
  std::error_code ec;
  const auto st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool path_is_regular_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<fs::path> app_home() {
  // An override without the marker is passed over silently and the search goes on.
  if (auto v = env_text("ZORV_TOL_HOME"); v && path_exists(presets_marker(*v))) return fs::path(*v);
  // The executable comes first, so the folder the program is started from matters only when
  // nothing above the binary has the marker.
  for (const auto& start : {executable_path(), current_dir()}) {
    if (!start) continue;
    if (auto found = search_upwards(*start)) return found;
  }
  return std::nullopt;
}

std::optional<fs::path> data_dir() {
  // The first usable variable wins, and the folder is not tested: callers must cope with one that
  // does not exist yet.
  if (auto v = env_text("ZORV_DATA")) return fs::path(*v);
  if (auto v = env_text("XDG_DATA_HOME"); v && !v->empty()) return fs::path(*v) / "Tolvane";
  if (auto v = env_text("HOME"); v && !v->empty()) return fs::path(*v) / ".local" / "share" / "Tolvane";
  return std::nullopt;
}

std::optional<fs::path> backend_dir() {
  const auto override_dir = env_text("ZORV_BACKEND");
  const auto home = app_home();
  if (!home) return std::nullopt;
  const fs::path candidate = override_dir ? fs::path(*override_dir) : *home / "backend";
  // Two layouts count: a backend folder with its description, ready mark and main script, or the
  // data folder with a ready mark and a Python runtime. An override that fails these tests is no
  // error; the data folder is tried next.
  if (path_is_file(candidate / "zorv-backend.json") && path_is_file(candidate / "runtime.ready") &&
      path_is_file(candidate / "ComfyUI/main.py"))
    return candidate;
  if (auto d = data_dir(); d && path_is_file(*d / "runtime.ready") && path_is_file(*d / "runtime" / kRuntimePython))
    return d;
  return std::nullopt;
}

namespace {

bool writable_folder(const fs::path& folder) {
  // Adding a file to a folder takes both write and search permission, and AT_EACCESS tests them
  // for the effective user, the one file creation is judged by.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 && fs::is_directory(folder);
}

// The user's own place for them ($XDG_STATE_HOME/Tolvane/logs), made private when missing.
std::optional<fs::path> own_logs_dir() {
  fs::path state;
  // A relative XDG_STATE_HOME would change with the working directory, so it is passed over in
  // favour of HOME.
  if (auto v = env_text("XDG_STATE_HOME"); v && fs::path(*v).is_absolute())
    state = *v;
  else if (auto home = env_text("HOME"); home && !home->empty())
    state = fs::path(*home) / ".local" / "state";
  else
    return std::nullopt;
  std::error_code ec;
  fs::create_directories(state, ec);
  const fs::path logs = state / "Tolvane" / "logs";
  if (!platform::make_private_folder(logs.parent_path()) || !platform::make_private_folder(logs)) return std::nullopt;
  return logs;
}

}  // namespace

std::optional<fs::path> logs_dir() {
  auto home = app_home();
  if (!home) return std::nullopt;
  auto logs = *home / "logs";
  // Made private to its user. A product folder the user cannot write (a system-wide install) keeps no
  // logs of theirs: they go to the user's own folder; failing that, callers report their own write errors.
  if (!path_exists(logs)) (void)platform::make_folder(logs, 0700);
  if (writable_folder(logs)) return logs;
  if (auto own = own_logs_dir()) return own;
  return logs;
}

std::optional<fs::path> presets_dir() {
  auto home = app_home();
  if (!home) return std::nullopt;
  return *home / "presets";
}

std::string ffmpeg_path() {
  if (auto b = backend_dir()) {
    auto enhancer = *b / "ComfyUI" / "custom_nodes" / "ComfyUI-Lumo5-Enhancer" / "ffmpeg" / "bin" / kFfmpegName;
    if (path_exists(enhancer)) return path_text(enhancer);
  }
  if (auto d = data_dir()) {
    auto own = *d / "ffmpeg" / kFfmpegName;
    if (path_is_file(own)) return path_text(own);
  }
  return kFfmpegName;
}

std::string ffprobe_path() {
  // Only the file name changes: a folder that happens to be called "ffmpeg" stays as it is.
  const fs::path ffmpeg(ffmpeg_path());
  // A copy found at /data/ffmpeg/ffmpeg gives /data/ffmpeg/ffprobe, without a test that it exists;
  // a bare ffmpeg gives a bare ffprobe.
  if (ffmpeg.has_parent_path() && ffmpeg.filename() == kFfmpegName)
    return path_text(ffmpeg.parent_path() / kFfprobeName);
  return kFfprobeName;
}

}  // namespace zorv
