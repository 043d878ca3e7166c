#pragma once
// The environment an engine child gets: the program's own, with a few variables set on top.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

using EnvList = std::vector<std::string>;  // "KEY=VALUE" entries

/** The program's whole environment as it is now. */
EnvList inherited_env();

/** Sets one variable, replacing an earlier value. */
void set_child_env(EnvList& env, std::string_view name, std::string_view value);

/** PATH = folder, ":" and the program's own PATH; just the folder when that is unset, empty or not
 *  UTF-8 (an empty element would mean the current folder). */
void prepend_to_path(EnvList& env, const std::filesystem::path& folder);

}  // namespace zorv
