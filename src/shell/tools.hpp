#pragma once
#include <string>

namespace zorv {

/**
 * The program to run for a system tool: the one on PATH when there is one, else our own stand-in
 * shipped beside the executable (such as `powercfg`), else the bare name.
 */
std::string system_tool(const std::string& name);

}  // namespace zorv
