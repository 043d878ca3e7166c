#include <gtest/gtest.h>
#include <signal.h>

#include "core/files.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/engine_health.hpp"
#include "engine/loopback_server.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

using test::answer_text;

namespace fs = std::filesystem;
using test::EngineFolders;
using test::Harness;
using test::wait_until;

// Reads the answer without checking it, so it is meant for cases where engine_health succeeds.
Json health_with_log(Harness& h, const EngineFolders& f, const std::string& log) {
  f.root.write("product/logs/engine.log", log);
  return *h.call("engine_health");
}

TEST(EngineHealth, ReasonsPickedFromTheLog) {
  EngineFolders f;
  Harness h;
  // In the first row the last four matching lines are kept in log order and trimmed; TERROR
  // counts, so the word may sit inside another. Lines without an error word are used only when no
  // line has one. Colour codes go, and ComfyUI is shown as Engine.
  const std::pair<std::string, std::string> cases[] = {
      {"== engine start 1 ==\nok\nE1 error\nE2 Exception\nE3 Traceback\nE4 does not exist\n  E5 No module named x  \n"
       "E6 TERROR\n",
       "E3 Traceback\nE4 does not exist\nE5 No module named x\nE6 TERROR"},
      {"A\n\nB\r\nC\n   \nD", "D\nC\nB\nA"},                     // no error word: newest first, blanks skipped
      {"x\nRuntimeError: CUDA\nlater\n", "RuntimeError: CUDA"},  // only the error line
      {"\x1b[31mError\x1b[0m in ComfyUI\n", "Error in Engine"},
      {"", ""},
      {"ok\xff\n", ""},  // not UTF-8: no log
  };
  for (const auto& [log, reason] : cases) {
    const auto j = health_with_log(h, f, log);
    EXPECT_EQ(j.dump(),
              Json({{"up", false}, {"child_alive", false}, {"exit_code", nullptr}, {"reason", reason}}).dump())
        << log;
  }
  // A missing log is no failure: the answer still comes, with an empty reason.
  fs::remove(f.home / "logs/engine.log");
  EXPECT_EQ((*h.call("engine_health"))["reason"], "");
}

TEST(EngineHealth, ExitCodesOfTheHeldChild) {
  EngineFolders f;
  f.make_comfy_backend();
  f.script_standin(R"({"stderr": ["Traceback (most recent call last):", "ModuleNotFoundError: No module named 'torch'"],
                       "stdout": ["loading"], "exit_code": 3})");
  Harness h;
  ASSERT_EQ(answer_text(h.call("engine_start")), "OK true");
  // The exit is awaited first, so that the health answer below carries the code 3 from the script.
  ASSERT_TRUE(wait_until([&] { return h.state.engine.child->try_wait().has_value(); }));
  // The output threads may still be appending the last lines.
  ASSERT_TRUE(wait_until(
      [&] { return (*h.call("engine_health"))["reason"].get<std::string>().find("torch") != std::string::npos; }));
  EXPECT_EQ(
      answer_text(h.call("engine_health")),
      "OK " + Json({{"up", false},
                    {"child_alive", false},
                    {"exit_code", 3},
                    {"reason", "Traceback (most recent call last):\nModuleNotFoundError: No module named 'torch'"}})
                  .dump());
  EXPECT_TRUE(h.state.engine.child.has_value());  // looked at, never taken

  // Removes the link to the system's python before a script is written at the same path.
  fs::remove(f.backend() / "runtime/bin/python3");
  f.write_fake_python("backend/runtime/bin/python3");
  // The slot still holds the child that ended with 3, and a new start is accepted all the same.
  ASSERT_EQ(answer_text(h.call("engine_start")), "OK true");
  EXPECT_EQ((*h.call("engine_health"))["child_alive"], true);
  h.state.engine.child->signal(SIGTERM);
  ASSERT_TRUE(wait_until([&] { return !(*h.call("engine_health"))["child_alive"].get<bool>(); }));
  // A child ended by a signal is reported as shells do it: SIGTERM is 15, which gives 143.
  EXPECT_EQ((*h.call("engine_health"))["exit_code"], 128 + SIGTERM);
  EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
}

TEST(EngineLog, OutputPipesWriteWholeValidLines) {
  EngineFolders f;
  const auto b = f.make_comfy_backend();
  fs::remove(b / "runtime/bin/python3");
  // \377 is the byte 0xFF, which never occurs in UTF-8, so the second stderr line is invalid.
  // stdout has a carriage return and a last line without a line end, and both must reach the log
  // unchanged.
  const auto python = f.root.write("backend/runtime/bin/python3",
                                   "#!/bin/sh\n"
                                   "printf 'e1\\n\\377 bad\\ne3\\n' >&2\n"
                                   "printf 'a\\r\\nb'\n");
  fs::permissions(python, fs::perms::owner_all);
  // Has to be gone after the start: the log is later expected to begin with the new header.
  f.root.write("product/logs/engine.log", "an older run\n");
  Harness h;
  ASSERT_EQ(answer_text(h.call("engine_start")), "OK true");
  const auto log = f.home / "logs/engine.log";
  // Leaves out the header line. Without a line end in the text, npos + 1 wraps to 0 and the whole
  // text is returned.
  const auto body = [&] {
    auto t = *read_file_bytes(log);
    return t.substr(t.find('\n') + 1);
  };
  // Lines of the two streams may come in either order; stderr stops at its bad line.
  const auto stdout_part = [&] {
    // Cuts out the one stderr line wherever it landed: "a\r\ne1\nb" becomes "a\r\nb", so one
    // comparison fits either order.
    auto rest = body();
    const auto e1 = rest.find("e1\n");
    if (e1 != std::string::npos) rest.erase(e1, 3);
    return rest;
  };
  ASSERT_TRUE(wait_until([&] { return body().find("e1\n") != std::string::npos && stdout_part() == "a\r\nb"; }))
      << body();
  ASSERT_TRUE(wait_until([&] { return h.state.engine.child->try_wait().has_value(); }));
  EXPECT_EQ(body().find("bad"), std::string::npos);
  EXPECT_EQ(body().find("e3"), std::string::npos);
  EXPECT_EQ(read_file_bytes(log)->rfind("== engine start ", 0), 0u);
  EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
}

TEST(EngineLog, TailInDisplayForm) {
  EngineFolders f;
  Harness h;
  EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", 5}})), "OK \"\"");  // no log at all
  // With no log from the program, the tail falls back to the engine's own file in the backend.
  f.make_comfy_backend();
  f.root.write("backend/ComfyUI/user/comfyui_8190.log", "own 1\nown 2\n");
  EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", 1}})), "OK \"own 2\"");
  f.root.write("product/logs/engine.log",
               "ComfyUI-Manager: x\r\ncomfyui_manager y\nComfyUI and comfyui in custom_nodes/comfy_extras, COMFYUI\n"
               "\x1b[32mgreen\x1b[0m \x1b[1;4mbold\n\ncut \x1b[12\nlast");
  // Blank lines count: the last three are the empty one, "cut " and "last". The unfinished colour
  // code after "cut " is dropped, and COMFYUI in capitals stays as it is. Asking for 99 gives the
  // whole log.
  const std::pair<uint64_t, std::string> cases[] = {
      {0, ""},
      {1, "last"},
      {3, "\ncut \nlast"},
      {99,
       "node manager: x\nnode manager y\nEngine and engine in custom_nodes/engine_extras, COMFYUI\ngreen bold\n\ncut "
       "\nlast"},
  };
  for (const auto& [n, expected] : cases)
    EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", n}})), "OK " + Json(expected).dump()) << n;
  // A log that is not UTF-8 answers nothing, and the engine's own log is not tried instead.
  f.root.write("product/logs/engine.log", "bad \xff\n");
  EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", 5}})), "OK \"\"");
  // Compares only the beginning of the message, so the rest of its wording is left open.
  EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", -1}}))
                .rfind("invalid args `lines` for command `engine_log_tail`", 0),
            0u);
}

}  // namespace
}  // namespace zorv
