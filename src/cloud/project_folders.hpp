#pragma once
#include <string>
#include <string_view>

namespace zorv::cloud {

/**
 * The output subfolder for a project name: "" or "projects/" + 1 to 60 characters of ASCII letters,
 * digits, "_" and "-". Every other character is dropped and runs of blanks become one "_", so no
 * name can climb out of the output folder.
 */
std::string project_subfolder(std::string_view project);

}  // namespace zorv::cloud
