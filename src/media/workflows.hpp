#pragma once
// The engine's workflow files below "ComfyUI/user/default/workflows": listed per requested folder,
// read by their relative path (confined to that folder) or found by name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"

namespace zorv {

/** The backend's workflows folder, as built (not canonical). */
std::filesystem::path workflows_folder(const std::filesystem::path& backend);

/** A ".json" file, not ".app.json", without ".bak" anywhere in its name. */
bool is_workflow_name(std::string_view name);

/** {folder, name, rel} for every workflow file of each existing requested folder, in the order asked. */
Answer list_workflows(const std::vector<std::string>& folders);

/** The text of the workflow at `rel` ("/" or "\"), which must resolve inside the workflows folder. */
Result<std::string> read_workflow_rel(std::string_view rel);

/** The text of the first file of that exact name below the workflows folder, depth first. */
Result<std::string> read_workflow_named(std::string_view name);

/** The first file named `name` in the folder tree, in the system's listing order, depth first. */
std::optional<std::filesystem::path> find_file_named(const std::filesystem::path& folder, std::string_view name);

}  // namespace zorv
