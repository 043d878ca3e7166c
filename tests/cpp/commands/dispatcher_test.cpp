#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "core/text.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "core/elastic_pool.hpp"
#include "core/serial_worker.hpp"
#include "support/invoke.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace {

using test::Harness;

std::string err(const Answer& a) { return a ? "OK " + a->dump() : a.error(); }

// A body that throws is answered in words of the studio's; the library's own wording is kept for the log.
TEST(Dispatcher, ABodysExceptionIsOneSentenceWithoutTheLibrarysWording) {
  Harness h;
  const Command unreadable{
      "probe_text", Runs::Serial, {}, [](Invocation&) -> Answer { return Json::parse("{\"a\": }"); }};
  const Command mistyped{
      "mistyped", Runs::Serial, {}, [](Invocation&) -> Answer { return Json(Json(3).get<std::string>()); }};
  Call call;
  call.name = "probe_text";
  const auto parse = run_command(unreadable, call, h.state, h.app);
  EXPECT_EQ(parse.error(), "probe_text read text that is not valid JSON (byte 7).");
  EXPECT_EQ(parse.kind(), FailureKind::invalid_input);
  EXPECT_NE(parse.failure().detail.find("parse_error"), std::string::npos);
  Call other;
  other.name = "mistyped";
  const auto typed = run_command(mistyped, other, h.state, h.app);
  EXPECT_EQ(typed.error(), "mistyped failed unexpectedly; the app log has the details.");
  EXPECT_EQ(typed.error().find("json"), std::string::npos);
}

TEST(CommandTable, EveryCommandIsFoundByItsName) {
  // A name found as another entry is a name held twice. The interface's own map is held to this table
  // by its unit test, through `zorv-invoke --commands`.
  for (const auto& c : command_table()) EXPECT_EQ(find_command(c.name), &c) << c.name;
}

TEST(Dispatcher, EachCommandRunsWhereItsKindSays) {
  // The serial worker is held while every command with a required argument is called without it, so
  // each answers its argument error at once from wherever it runs: tasks while the worker is held,
  // synchronous commands only after it is let go. A task queued behind the worker ends the wait unmet.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = true;
  std::vector<const Command*> called;
  for (const auto& c : command_table()) {
    const bool required =
        std::any_of(c.args.begin(), c.args.end(), [](const ArgSpec& a) { return a.kind != ArgKind::OptText; });
    if (required) called.push_back(&c);  // without an argument to refuse, the body itself would run
  }
  const size_t tasks_due =
      std::count_if(called.begin(), called.end(), [](const Command* c) { return c->runs != Runs::Serial; });
  size_t tasks_answered = 0;
  std::set<std::string_view> answered_while_held;
  serial_worker().post([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return tasks_answered == tasks_due; });
    held = false;
  });
  AppState state;
  RecordingApp app;
  for (const Command* c : called) {
    Responder responder([&, c](const Answer&) {
      std::lock_guard lock(mutex);
      if (held) answered_while_held.insert(c->name);
      if (c->runs != Runs::Serial) ++tasks_answered;
      changed.notify_all();
    });
    Call call;
    call.name = std::string(c->name);
    EXPECT_TRUE(invoke_handler(std::move(call), responder, state, app)) << c->name;
  }
  // The worker runs in order: once a probe posted after the calls runs, every synchronous one has answered.
  std::promise<void> drained;
  serial_worker().post([&] { drained.set_value(); });
  drained.get_future().wait();
  task_pool().wait_idle();
  std::lock_guard lock(mutex);
  EXPECT_EQ(tasks_answered, tasks_due);
  for (const Command* c : called)
    EXPECT_EQ(answered_while_held.count(c->name), c->runs == Runs::Serial ? 0u : 1u) << c->name;
}

TEST(Dispatcher, AListingStartsAfterTheCallsBeforeItAndHoldsNoneAfterIt) {
  // Each listing's answer waits for a synchronous call posted after it: were the walk run on the
  // serial worker, that call could never run, and the wait would end unmet. Each listing must also
  // start only once a synchronous call posted before it has finished.
  for (const std::string name : {"library", "sound_files"}) {
    std::mutex mutex;
    std::condition_variable changed;
    bool before_done = false, after_ran = false, answered = false, started_in_order = false, after_seen = false;
    std::promise<void> release;
    serial_worker().post([&] {
      release.get_future().wait();
      std::lock_guard lock(mutex);
      before_done = true;
    });
    AppState state;
    RecordingApp app;
    Responder responder([&](const Answer&) {
      std::unique_lock lock(mutex);
      started_in_order = before_done;
      after_seen = changed.wait_for(lock, std::chrono::seconds(30), [&] { return after_ran; });
      answered = true;
      changed.notify_all();
    });
    Call call;
    call.name = name;
    ASSERT_TRUE(invoke_handler(std::move(call), responder, state, app));
    serial_worker().post([&] {
      std::lock_guard lock(mutex);
      after_ran = true;
      changed.notify_all();
    });
    release.set_value();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answered; });
    EXPECT_TRUE(started_in_order) << name;
    EXPECT_TRUE(after_seen) << name;
  }
}

TEST(Dispatcher, NamesThatAreNoCommand) {
  Harness h;
  for (const std::string name : {"Applog", "APPLOG", "applog ", " applog", "applo", "engine_sta", "pat", "path",
                                 "abcdefghijklmnopqrstu", "cloud_generate_video_", "", "nosuch", "engine_start\n"}) {
    EXPECT_FALSE(h.handled(name, Json::object())) << name;
    EXPECT_EQ(err(h.call(name)), "Command " + shown_text(name) + " not found");
  }
}

struct ArgCase {
  const char* command;
  const char* payload;
  const char* expected;  // error text, or "OK..." for a call that reaches its body
};

TEST(Dispatcher, ArgumentReadersAnswerTheirExactTexts) {
  const ArgCase cases[] = {
      {"set_rendering", R"({"on":"true"})",
       "invalid args `on` for command `set_rendering`: invalid type: string \"true\", expected a boolean"},
      {"set_rendering", R"({})",
       "invalid args `on` for command `set_rendering`: command set_rendering missing required key on"},
      {"engine_log_tail", R"({"lines":-1})",
       "invalid args `lines` for command `engine_log_tail`: invalid value: integer `-1`, expected u64"},
      {"engine_log_tail", R"({"lines":2.5})",
       "invalid args `lines` for command `engine_log_tail`: invalid type: floating point `2.5`, expected u64"},
      {"engine_log_tail", R"({"lines":"3"})",
       "invalid args `lines` for command `engine_log_tail`: invalid type: string \"3\", expected u64"},
      {"export_video", R"({"path":"a","codec":"h264","fps":4294967296,"height":0,"quality":"x"})",
       "invalid args `fps` for command `export_video`: invalid value: integer `4294967296`, expected u32"},
      {"export_video", R"({"path":"a","codec":"h264","fps":-2,"height":0,"quality":"x"})",
       "invalid args `fps` for command `export_video`: invalid value: integer `-2`, expected u32"},
      // Only the first missing key is named.
      {"write_sidecar", R"({})",
       "invalid args `path` for command `write_sidecar`: command write_sidecar missing required key path"},
      {"write_sidecar", R"({"path":null,"json":"{}"})",
       "invalid args `path` for command `write_sidecar`: invalid type: null, expected a string"},
      {"write_sidecar", R"({"path":5})",
       "invalid args `path` for command `write_sidecar`: invalid type: integer `5`, expected a string"},
      {"write_sidecar", R"({"path":true})",
       "invalid args `path` for command `write_sidecar`: invalid type: boolean `true`, expected a string"},
      {"write_sidecar", R"({"path":[]})",
       "invalid args `path` for command `write_sidecar`: invalid type: sequence, expected a string"},
      {"write_sidecar", R"({"path":{}})",
       "invalid args `path` for command `write_sidecar`: invalid type: map, expected a string"},
      {"list_workflows", R"({"folders":"a"})",
       "invalid args `folders` for command `list_workflows`: invalid type: string \"a\", expected a sequence"},
      {"list_workflows", R"({"folders":["a",1]})",
       "invalid args `folders` for command `list_workflows`: invalid type: integer `1`, expected a string"},
      {"editor_export", R"({"filter":"f","args":[],"seconds":"30"})",
       "invalid args `seconds` for command `editor_export`: invalid type: string \"30\", expected f64"},
      {"engine_start", R"({"profile":7})",
       "invalid args `profile` for command `engine_start`: invalid type: integer `7`, expected a string"},
      {"setup_model", R"({"url":"u","rel":"r","sha256":false})",
       "invalid args `sha256` for command `setup_model`: invalid type: boolean `false`, expected a string"},
      // Escapes in the quoted value follow the reader's debug form.
      {"set_rendering", R"({"on":"a\"b\n"})",
       "invalid args `on` for command `set_rendering`: invalid type: string \"a\\\"b\\n\", expected a boolean"},
  };
  Harness h;
  for (const auto& c : cases)
    EXPECT_EQ(err(h.call(c.command, Json::parse(c.payload))), c.expected) << c.command << " " << c.payload;
}

TEST(Dispatcher, AcceptedArgumentsReachTheBody) {
  // Bodies not built yet answer their own text; reaching it shows the arguments were read.
  const ArgCase cases[] = {
      {"engine_log_tail", R"({"lines":0})", ""},
      {"engine_start", R"({})", ""},
      {"engine_start", R"({"profile":null})", ""},
      {"engine_start", R"({"profile":"full"})", ""},
      {"editor_export", R"({"filter":"f","args":["-y"],"seconds":30,"codec":"h264","quality":"19","cpu":true})", ""},
      {"export_video", R"({"path":"a","codec":"h264","fps":4294967295,"height":0,"quality":"x","extra":1})", ""},
      {"setup_model", R"({"url":"u","rel":"r","bytes":1})", ""},
      {"setup_model", R"({"url":"u","rel":"r","sha256":null,"token":"t","bytes":1})", ""},
  };
  Harness h;
  for (const auto& c : cases) {
    const auto a = h.call(c.command, Json::parse(c.payload));
    EXPECT_EQ(err(a).find("invalid args"), std::string::npos) << c.command << " " << c.payload << ": " << err(a);
  }
}

// A well-formed value of the kind, with `text` where the kind holds text.
Json filler(ArgKind kind, const std::string& text) {
  switch (kind) {
    case ArgKind::TextList:
    case ArgKind::PathList:
      return Json::array({text});
    case ArgKind::Flag:
      return false;
    case ArgKind::U32:
    case ArgKind::U64:
    case ArgKind::F64:
      return 1;
    default:
      return text;
  }
}

TEST(Dispatcher, NulInAPathIsRefusedBeforeTheBodySeesIt) {
  // The system cuts a path at its NUL: "/etc/passwd\0.zorvedit" would pass the extension check and
  // open /etc/passwd.
  test::TempDir dir;
  test::ScopedEnv env;
  env.set("ZORV_DATA", (dir / "data").string()).set("ZORV_TOL_HOME", (dir / "home").string());
  Harness h;
  EXPECT_EQ(err(h.call("editor_read_text", {{"path", std::string("/etc/passwd\0.zorvedit", 21)}})),
            "invalid args `path` for command `editor_read_text`: invalid value: string \"/etc/passwd\\0.zorvedit\", "
            "expected a path without NUL bytes");
  EXPECT_EQ(err(h.call("set_root", {{"path", std::string("/usr/share\0", 11)}})),
            "invalid args `path` for command `set_root`: invalid value: string \"/usr/share\\0\", expected a path "
            "without NUL bytes");

  // Every text that becomes a path is read as one.
  const std::pair<const char*, const char*> paths[] = {
      {"delete_output", "path"},
      {"output_file", "path"},
      {"reveal", "path"},
      {"write_sidecar", "path"},
      {"read_sidecar", "path"},
      {"thumb", "path"},
      {"save_live_frame", "filename"},
      {"save_live_frame", "subfolder"},
      {"discard_live_frame", "filename"},
      {"discard_live_frame", "subfolder"},
      {"list_workflows", "folders"},
      {"read_workflow", "name"},
      {"read_workflow_rel", "rel"},
      {"editor_pick", "name"},
      {"editor_probe", "path"},
      {"export_video", "path"},
      {"editor_read_text", "path"},
      {"editor_write_text", "path"},
      {"editor_export", "args"},
      {"concat_videos", "paths"},
      {"concat_videos", "name"},
      {"set_root", "path"},
      {"setup_model", "rel"},
      {"cloud_generate", "project"},
      {"cloud_generate_video", "project"},
  };
  for (const auto& [name, key] : paths) {
    const Command* command = find_command(name);
    ASSERT_TRUE(command) << name;
    Json payload = Json::object();
    for (const auto& a : command->args)
      payload[std::string(a.key)] = filler(a.kind, a.key == key ? std::string("a\0b", 3) : std::string("a"));
    EXPECT_EQ(err(h.call(name, payload))
                  .rfind("invalid args `" + std::string(key) + "` for command `" + name +
                             "`: invalid value: string \"a\\0b\", expected a path without NUL",
                         0),
              0u)
        << name << " " << key;
  }
}

TEST(Dispatcher, AnArgumentThatHeldALoneSurrogateIsRefusedByName) {
  Harness h;
  Call call;
  call.name = "editor_write_text";
  call.payload = {{"path", "a\xEF\xBF\xBD.zorvedit"}, {"text", "t"}};
  call.lone_surrogate_args = {"path"};
  EXPECT_EQ(err(h.call(std::move(call))),
            "invalid args `path` for command `editor_write_text`: invalid unicode code point: a lone surrogate in the "
            "text");
}

// A binary body is one command argument of its own: a command without one refuses a body, and
// one with it refuses a call that sends its data any other way (as Base64 text, say).
TEST(Dispatcher, ABinaryBodyIsTheBytesArgumentAndNothingElse) {
  Harness h;
  EXPECT_EQ(err(h.call_with_body("applog", {{"line", "x"}}, "data")),
            "invalid args `body` for command `applog`: command applog takes no binary body");
  EXPECT_EQ(err(h.call("engine_upload", {{"name", "a.png"}, {"data", "QUJD"}})),
            "invalid args `data` for command `engine_upload`: command engine_upload takes data as the call's binary "
            "body");
}

TEST(Dispatcher, AsyncArgumentErrorsAreAnsweredFromTheTask) {
  Harness h;
  EXPECT_TRUE(h.handled("engine_get", Json::object()));  // handled at once, answered later
  EXPECT_EQ(err(h.call("engine_get", Json::object())),
            "invalid args `path` for command `engine_get`: command engine_get missing required key path");
}

TEST(Dispatcher, EveryCommandAnswers) {
  // With every argument well-formed, each command reaches its body (built or not) and answers once.
  // Folders point at a fixture, so no body touches the real product or data folders.
  test::TempDir dir;
  dir.write("home/presets/presets.json", "{}");
  test::ScopedEnv env;
  env.set("ZORV_TOL_HOME", (dir / "home").string()).set("ZORV_DATA", (dir / "data").string());
  env.set("ZORV_BACKEND", (dir / "backend").string());
  Harness h;
  for (const auto& c : command_table()) {
    if (c.name == "editor_pick" || c.name.find("start") != std::string_view::npos || c.name == "power_boost" ||
        c.name == "open_output_folder" || c.name == "reveal" || c.name == "ws_start" ||
        c.name == "account_secret_store")
      continue;  // these act on the desktop (its keyring) or start programs; their own tests cover them
    Call call;
    call.name = std::string(c.name);
    Json& payload = call.payload;
    for (const auto& a : c.args) {
      switch (a.kind) {
        case ArgKind::Text:
        case ArgKind::Path:
          payload[std::string(a.key)] = "x";
          break;
        case ArgKind::OptText:
          break;
        case ArgKind::TextList:
        case ArgKind::PathList:
          payload[std::string(a.key)] = Json::array();
          break;
        case ArgKind::Flag:
          payload[std::string(a.key)] = false;
          break;
        case ArgKind::U32:
        case ArgKind::U64:
          payload[std::string(a.key)] = 0;
          break;
        case ArgKind::F64:
          payload[std::string(a.key)] = 1.0;
          break;
        case ArgKind::Bytes:
          call.body = std::make_shared<const std::string>("x");
          break;
      }
    }
    const auto a = h.call(std::move(call));
    EXPECT_EQ(err(a).find("invalid args"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace zorv
