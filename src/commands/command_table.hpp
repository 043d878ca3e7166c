#pragma once
// The program's commands as data: name, where the body runs, its arguments, its handler.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/args.hpp"
#include "shell/app_state.hpp"

namespace zorv {

enum class Runs {
  Serial,       // synchronous: one at a time in call order, on the serial worker
  SerialStart,  // started in call order like Serial, run on the blocking pool: a long walk holds no call after it
  Task,         // asynchronous task
  TaskPool,     // asynchronous task that hands blocking work to a pool (the blocking pool, or one of its own)
};

/** What a handler is given: its arguments, already read, and the shell's context. */
struct Invocation {
  std::string_view command;
  const Args& args;
  AppState& state;
  AppHandle& app;
};

using Handler = Answer (*)(Invocation&);

struct Command {
  std::string_view name;
  Runs runs;
  std::vector<ArgSpec> args;
  Handler handler;
};

std::span<const Command> command_table();
/** Every command's name, in table order. */
std::vector<std::string> command_names();

/** The command of that exact name (byte for byte), or null. */
const Command* find_command(std::string_view name);

}  // namespace zorv
