#include "media/workflows.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/folder_walk.hpp"
#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A workflow is a graph of a few hundred nodes at the most, some KiB each.
constexpr uint64_t kWorkflowLimit = 8 << 20;

// The folder's metadata with links followed, when it is one.
std::optional<struct stat> folder_stat(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return st;
}

struct WorkflowWalk {
  const fs::path& workflows;
  const std::string& folder_name;
  Json& answer;
  FolderWalkGuard guard;
};

void walk_workflows(WorkflowWalk& walk, const fs::path& folder, size_t depth) {
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    if (auto st = folder_stat(path)) {
      if (walk.guard.enter(path, *st, depth + 1)) walk_workflows(walk, path, depth + 1);
      continue;
    }
    const std::string name = path.filename().native();
    if (!is_workflow_name(name) || !walk.guard.stays_inside(path)) continue;  // it could not be read
    walk.answer.push_back({{"folder", walk.folder_name},
                           {"name", utf8_lossy(name)},
                           {"rel", utf8_lossy(path.lexically_relative(walk.workflows).generic_string())}});
  }
}

// The first file of that name below the folder whose real path stays inside `inside`.
std::optional<fs::path> find_in(const fs::path& folder, std::string_view name, const fs::path& inside,
                                FolderWalkGuard& guard, size_t depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // an unreadable entry ends this folder's search
    const fs::path& path = it->path();
    if (auto st = folder_stat(path)) {
      if (!guard.enter(path, *st, depth + 1)) continue;
      if (auto found = find_in(path, name, inside, guard, depth + 1)) return found;
      continue;
    }
    if (path.filename().native() != name) continue;
    // A link planted in the folder must not lead the read out of it.
    if (auto real = canonical_existing(path); real && lies_strictly_inside(*real, inside)) return path;
  }
  return std::nullopt;
}

}  // namespace

fs::path workflows_folder(const fs::path& backend) { return backend / "ComfyUI" / "user" / "default" / "workflows"; }

bool is_workflow_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != "json") return false;
  constexpr std::string_view app = ".app.json";
  if (name.size() >= app.size() && name.substr(name.size() - app.size()) == app) return false;
  return name.find(".bak") == std::string_view::npos;
}

Answer list_workflows(const std::vector<std::string>& folders) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const fs::path workflows = workflows_folder(*backend);
  const auto root = canonical_existing(workflows);
  Json answer = Json::array();
  if (!root) return answer;
  for (const auto& folder_name : folders) {
    const fs::path folder = workflows / folder_name;
    auto st = folder_stat(folder);
    // Only what read_workflow_rel can then read: a folder that is, or leads to, a place outside the
    // workflows folder is not listed.
    const auto real = canonical_existing(folder);
    if (!st || !real || (*real != *root && !lies_strictly_inside(*real, *root))) continue;
    WorkflowWalk walk{workflows, folder_name, answer, {}};
    if (walk.guard.enter(folder, *st, 0)) walk_workflows(walk, folder, 0);
  }
  return answer;
}

Result<std::string> read_workflow_rel(std::string_view rel) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  auto root = canonical_existing(workflows_folder(*backend));
  if (!root) return root.failure();
  auto file = canonical_existing(join_page_path(*root, rel));
  if (!file) return file.failure();
  // The folder itself passes and then fails as a read, with the system's text for a folder.
  const auto inside = [&](const fs::path& real) { return real == *root || lies_strictly_inside(real, *root); };
  const Failure outside = fail(FailureKind::refused, rel, "This workflow is outside the engine's workflows folder.");
  if (!inside(*file)) return outside;
  // What was opened is checked again, and read: a link swapped in under the name since leads nowhere.
  auto opened = platform::open_for_reading(*file);
  if (!opened) return opened.failure();
  if (!inside(opened->real_path())) return outside;
  return read_utf8_opened(*opened, kWorkflowLimit);
}

Result<std::string> read_workflow_named(std::string_view name) {
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  const fs::path workflows = workflows_folder(*backend);
  const Failure not_found = fail(FailureKind::not_found, name, "workflow not found: " + std::string(name));
  auto found = find_file_named(workflows, name);
  if (!found) return not_found;
  // The file found is opened and checked again, and read: its name may lead elsewhere by now.
  auto root = canonical_existing(workflows);
  auto real = canonical_existing(*found);
  if (!root || !real) return not_found;
  auto opened = platform::open_for_reading(*real);
  if (!opened) return opened.failure();
  if (!lies_strictly_inside(opened->real_path(), *root)) return not_found;
  return read_utf8_opened(*opened, kWorkflowLimit);
}

std::optional<fs::path> find_file_named(const fs::path& folder, std::string_view name) {
  auto st = folder_stat(folder);
  auto inside = canonical_existing(folder);
  if (!st || !inside) return std::nullopt;
  FolderWalkGuard guard;
  if (!guard.enter(folder, *st, 0)) return std::nullopt;
  return find_in(folder, name, *inside, guard, 0);
}

}  // namespace zorv
