#include "media/workflows.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using FolderId = std::pair<dev_t, ino_t>;

// A folder (links followed) and its identity, so a link loop is never entered twice on one descent.
std::optional<FolderId> folder_id(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

bool on_descent(const std::vector<FolderId>& open, const FolderId& id) {
  return std::find(open.begin(), open.end(), id) != open.end();
}

struct WorkflowWalk {
  const fs::path& workflows;
  const std::string& folder_name;
  Json& answer;
  std::vector<FolderId> open_folders;
};

void walk_workflows(WorkflowWalk& walk, const fs::path& folder, const FolderId& id) {
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  walk.open_folders.push_back(id);
  for (const auto& path : paths) {
    if (auto child = folder_id(path)) {
      if (!on_descent(walk.open_folders, *child)) walk_workflows(walk, path, *child);
      continue;
    }
    const std::string name = path.filename().native();
    if (!is_workflow_name(name)) continue;
    walk.answer.push_back({{"folder", walk.folder_name},
                           {"name", utf8_lossy(name)},
                           {"rel", utf8_lossy(path.lexically_relative(walk.workflows).generic_string())}});
  }
  walk.open_folders.pop_back();
}

std::optional<fs::path> find_in(const fs::path& folder, std::string_view name, std::vector<FolderId>& open,
                                const FolderId& id) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  open.push_back(id);
  std::optional<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // an unreadable entry ends this folder's search
    const fs::path& path = it->path();
    if (auto child = folder_id(path)) {
      if (!on_descent(open, *child) && (found = find_in(path, name, open, *child))) break;
      continue;
    }
    if (path.filename().native() == name) {
      found = path;
      break;
    }
  }
  open.pop_back();
  return found;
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
  if (!backend) return fail(std::string(kRootNotFoundText));
  const fs::path workflows = workflows_folder(*backend);
  Json answer = Json::array();
  for (const auto& folder_name : folders) {
    const fs::path folder = workflows / folder_name;
    auto id = folder_id(folder);
    if (!id) continue;
    WorkflowWalk walk{workflows, folder_name, answer, {}};
    walk_workflows(walk, folder, *id);
  }
  return answer;
}

Result<std::string> read_workflow_rel(std::string_view rel) {
  const auto backend = backend_dir();
  if (!backend) return fail(std::string(kRootNotFoundText));
  auto root = canonical_existing(workflows_folder(*backend));
  if (!root) return root.failure();
  auto file = canonical_existing(join_page_path(*root, rel));
  if (!file) return file.failure();
  // The folder itself passes and then fails as a read, with the system's text for a folder.
  if (*file != *root && !lies_strictly_inside(*file, *root)) return fail("bad path");
  return read_utf8_file(*file);
}

Result<std::string> read_workflow_named(std::string_view name) {
  const auto backend = backend_dir();
  if (!backend) return fail(std::string(kRootNotFoundText));
  auto found = find_file_named(workflows_folder(*backend), name);
  if (!found) return fail("workflow not found: " + std::string(name));
  return read_utf8_file(*found);
}

std::optional<fs::path> find_file_named(const fs::path& folder, std::string_view name) {
  auto id = folder_id(folder);
  if (!id) return std::nullopt;
  std::vector<FolderId> open;
  return find_in(folder, name, open, *id);
}

}  // namespace zorv
