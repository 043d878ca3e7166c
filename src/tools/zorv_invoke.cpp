// zorv-invoke: runs commands through the real dispatcher in-process, with a recording shell.
//   zorv-invoke NAME 'JSON'   one call; prints its events, then "OK <json>" or "ERR <text>"; exit 0 or 1.
//   zorv-invoke               calls from standard input, one "NAME JSON" a line, answered in order in one
//                             process; a line starting with "&" does not wait for its answer. Exits at the
//                             end of input once every pending call has answered.
//   zorv-invoke --commands    prints the command table, {"name": {"argument": "kind"}}, for the interface's
//                             own map of the commands to be checked against.
//   zorv-invoke --failure-kinds   prints the kinds of failure, ["other", "not_found", ...], for the
//                             interface's own list to be checked against.
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "core/elastic_pool.hpp"
#include "core/serial_worker.hpp"
#include "shell/app_exit.hpp"
#include "testing/recording_app.hpp"

namespace {

using namespace zorv;

std::mutex out_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string answer_line(const Answer& a) { return a ? "OK " + a->dump() : "ERR " + a.error(); }

struct Pending {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

// Dispatches one call on the main thread; `done` runs with the answer on whatever thread answers.
void dispatch(AppState& state, RecordingApp& app, const std::string& name, const std::string& json,
              std::function<void(const Answer&)> done) {
  Call call;
  call.name = name;
  auto payload = json.empty() ? Result<Json>(Json::object()) : read_call_json(json);
  if (!payload) {
    done(payload.failure());
    return;
  }
  call.payload = std::move(*payload);
  Responder responder(std::move(done));
  if (!invoke_handler(std::move(call), responder, state, app)) responder.answer(command_not_found(name));
}

int single_call(AppState& state, RecordingApp& app, const std::string& name, const std::string& json) {
  std::atomic<bool> answered{false};
  bool ok = false;
  dispatch(state, app, name, json, [&](const Answer& a) {
    print_line(answer_line(a));
    ok = a.ok();
    answered = true;
    app.wake();
  });
  app.pump_until([&] { return answered.load(); });
  return ok ? 0 : 1;
}

int call_stream(AppState& state, RecordingApp& app) {
  auto pending = std::make_shared<Pending>();
  std::atomic<bool> input_done{false};
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.empty()) continue;
      const bool background = line[0] == '&';
      if (background) line.erase(0, 1);
      const size_t space = line.find(' ');
      const std::string name = line.substr(0, space);
      const std::string json = space == std::string::npos ? "" : line.substr(space + 1);
      {
        std::lock_guard lock(pending->mutex);
        ++pending->count;
      }
      auto answered = std::make_shared<std::atomic<bool>>(false);
      app.run_on_main([&, name, json, answered] {
        dispatch(state, app, name, json, [&, answered](const Answer& a) {
          print_line(answer_line(a));
          {
            std::lock_guard lock(pending->mutex);
            --pending->count;
            *answered = true;
          }
          pending->cv.notify_all();
          app.wake();
        });
      });
      if (!background) {
        std::unique_lock lock(pending->mutex);
        pending->cv.wait(lock, [&] { return answered->load(); });
      }
    }
    input_done = true;
    app.wake();
  });
  app.pump_until([&] {
    std::lock_guard lock(pending->mutex);
    return input_done.load() && pending->count == 0;
  });
  reader.join();
  return 0;
}

int print_command_table() {
  Json table = Json::object();
  for (const auto& command : command_table()) {
    Json args = Json::object();
    for (const auto& spec : command.args) args[std::string(spec.key)] = arg_kind_name(spec.kind);
    table[std::string(command.name)] = std::move(args);
  }
  print_line(table.dump());
  return 0;
}

int print_failure_kinds() {
  Json kinds = Json::array();
  for (const FailureKind kind : failure_kinds()) kinds.push_back(failure_kind_name(kind));
  print_line(kinds.dump());
  return 0;
}

}  // namespace

// An exception escaping here is a fault in the tool: terminate's message and core dump are what it should leave.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // Large payloads (20 MB uploads) come through standard input; synced iostreams read them slowly.
  std::ios::sync_with_stdio(false);
  // The locale of the environment, as the window's toolkit takes it, so failures read here as there.
  std::setlocale(LC_ALL, "");
  if (argc == 2 && std::string_view(argv[1]) == "--commands") return print_command_table();
  if (argc == 2 && std::string_view(argv[1]) == "--failure-kinds") return print_failure_kinds();
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: zorv-invoke [NAME JSON | --commands | --failure-kinds]\n");
    return 2;
  }
  // Never destroyed: the engine's event link, once started, uses them from its own thread until the end.
  static auto& state = *new AppState();
  static auto& app = *new RecordingApp();
  app.on_event([](const RecordingApp::Event& e) { print_line("EVENT " + e.name + " " + e.payload.dump()); });
  const int code = argc == 3 ? single_call(state, app, argv[1], argv[2]) : call_stream(state, app);
  // A call's worker may still be on its way out of the answer: none is left running when the
  // statics go. Then the same clean-up as when the program's window goes.
  serial_worker().stop();
  task_pool().wait_idle();
  run_exit_cleanup(state);
  return code;
}
