/*
 * Builds a child's environment as a plain list of texts: a copy of the program's own is taken
 * first and then edited, so the program's environment itself stays unchanged.
 */
#include "engine/child_env.hpp"

#include "core/env.hpp"
#include "shell/locators.hpp"

extern char** environ;

namespace zorv {

EnvList inherited_env() {
  EnvList env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

void set_child_env(EnvList& env, std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + "=" + std::string(value);
  // The "=" belongs to the prefix, so setting PATH leaves an entry such as PATHEXT=x alone.
  const std::string prefix = std::string(name) + "=";
  for (auto& e : env) {
    if (e.compare(0, prefix.size(), prefix) == 0) {
      e = std::move(entry);
      return;
    }
  }
  env.push_back(std::move(entry));
}

void prepend_to_path(EnvList& env, const std::filesystem::path& folder) {
  std::string value = folder.string();
  if (auto own = env_text("PATH"); own && !own->empty()) value += kPathListSeparator + *own;
  set_child_env(env, "PATH", value);
}

}  // namespace zorv
