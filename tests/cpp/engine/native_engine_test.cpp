/*
 * Starts, stops and questions the engine through Harness commands, then checks the answers, the
 * processes and the files they leave. Scripts take the place of the engine's Python; most write a
 * record file, which the tests poll for because the child runs on its own after native_start has
 * answered. Where an engine has to answer requests, a LoopbackServer listens on its fixed port and
 * HeldEngine makes that listener count as the studio's. The port is shared by the tests, so each
 * server or child has to be gone before the next one needs it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "core/files.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/loopback_server.hpp"
#include "media/output_folder.hpp"
#include "platform/process.hpp"
#include "support/invoke.hpp"
#include "support/invoke_process.hpp"

namespace zorv {
namespace {

using test::answer_text;

namespace fs = std::filesystem;
using test::EngineFolders;
using test::Harness;
using test::process_alive;
using test::wait_until;

// Both a refused start and a refused proxy request give this sentence.
const std::string kPortTaken = "Port 8191 is in use by another program, so the Zorv Engine cannot start.";

// The record file is the sign that a launched child ran. Where no launch may happen, the tests
// check that it is absent.
bool recorded(const EngineFolders& f) { return fs::exists(f.record); }

// Call this only once recorded() holds and for a key the record has: the found entry is
// dereferenced as it is, and std::stol throws on text that is no number.
pid_t recorded_pid(const EngineFolders& f, const char* key) {
  return static_cast<pid_t>(std::stol(f.read_record().find(key)->second));
}

// Each block breaks one more precondition and expects its own message: port, script, runtime
// folder, Python file, model folder. The first block breaks the script as well, which shows that
// the port is looked at before it.
TEST(NativeStart, ChecksAnswerInTheirOrder) {
  EngineFolders f;
  Harness h;
  const auto log = f.home / "logs" / "native-engine.log";
  f.root.write("product/logs/native-engine.log", "previous run");
  {
    // Lives only in this block, so the port is free again for the later starts, which must fail
    // for other reasons.
    test::LoopbackServer busy(NATIVE_ENGINE_PORT, [](const test::RecordedRequest&) { return test::ScriptedReply{}; });
    // Another program on the port, whatever else is wrong: it is said, and nothing changes.
    test::ScopedEnv e;
    e.set("ZORV_ENGINE_SCRIPT", (f.root / "missing.py").string());
    EXPECT_EQ(answer_text(h.call("native_start")), kPortTaken);
  }
  EXPECT_FALSE(h.state.native_engine.child.has_value());
  {
    test::ScopedEnv e;
    e.set("ZORV_ENGINE_SCRIPT", (f.root / "missing.py").string());
    EXPECT_EQ(answer_text(h.call("native_start")), "Zorv Engine is missing: " + (f.root / "missing.py").string());
  }
  {
    test::ScopedEnv e;
    e.set("ZORV_DATA", (f.root / "nodata").string());
    EXPECT_EQ(answer_text(h.call("native_start")), "Zorv runtime folder not found");
  }
  fs::remove(f.data / "runtime/bin/python3");
  fs::create_directories(f.data / "runtime/bin/python3");  // a folder is no python
  {
    test::ScopedEnv e;
    // The override names no file, and the expected message names the backend's own Python instead
    // of the override.
    e.set("ZORV_PYTHON", (f.root / "no-such-python").string());
    // The data folder no longer serves as backend without its python file: point at a backend.
    f.root.write("backend/zorv-backend.json", "{}");
    f.root.write("backend/runtime.ready", "");
    f.root.write("backend/ComfyUI/main.py", "");
    e.set("ZORV_BACKEND", (f.root / "backend").string());
    EXPECT_EQ(answer_text(h.call("native_start")),
              "python missing: " + (f.root / "backend/runtime/bin/python3").string());
  }
  {
    test::ScopedEnv e;
    e.set("ZORV_PYTHON", f.write_fake_python("bin/python").string());
    e.set("ZORV_BACKEND", (f.root / "backend").string());
    // Python and the backend are in order here, so the model folder is what stops the start: a
    // file in its place cannot become a folder.
    f.root.write("data/models", "a file where the models folder would be");
    EXPECT_EQ(answer_text(h.call("native_start")), "Choose the existing model folder in Settings.");
  }
  // A start that fails its checks leaves the last run's log readable; the log is begun anew only
  // for a launch, as the next test shows.
  EXPECT_EQ(*read_file_bytes(log), "previous run");
  EXPECT_FALSE(h.state.native_engine.child.has_value());
}

TEST(NativeStart, LaunchesWithItsCommandLineFolderEnvironmentAndLog) {
  EngineFolders f;
  f.root.write("product/logs/native-engine.log", "previous run\n");
  f.write_fake_python("pyenv-ltx/bin/python");  // beside the product home: the second candidate
  f.root.write("data/ffmpeg/ffmpeg", "");
  Harness h;
  {
    test::ScopedEnv e;
    // Unset only around the start. The child's PATH must then be the ffmpeg folder alone, since an
    // empty element after a colon would make lookups search the current folder.
    e.set("PATH", std::nullopt);
    EXPECT_EQ(answer_text(h.call("native_start")), "OK true");
  }
  ASSERT_TRUE(wait_until([&] { return recorded(f); }));
  // The -u keeps Python from buffering its output, so what the engine prints reaches the log while
  // it is still running.
  EXPECT_EQ(f.record_args(),
            (std::vector<std::string>{"-u", (f.home / "engine/server.py").string(), "--models",
                                      (f.data / "models").string(), "--output", (f.data / "output").string(), "--work",
                                      (f.data / "engine-work").string(), "--port", "8191"}));
  const auto r = f.read_record();
  EXPECT_EQ(r.find("cwd")->second, f.home.string());
  EXPECT_EQ(r.find("PATH")->second, (f.data / "ffmpeg").string());  // no empty element after it
  EXPECT_EQ(r.find("PYTHONIOENCODING")->second, "utf-8");
  EXPECT_EQ(r.find("ZORV_EXTRA_MODELS")->second, (f.data / "models_extra").string());
  const auto log = f.home / "logs" / "native-engine.log";
  // The two lines may arrive in either order, and a read may catch the log half written, so the
  // poll goes on until both are there.
  ASSERT_TRUE(wait_until([&] {
    auto t = read_file_bytes(log);
    return t && t->find("engine complains") != std::string::npos && t->find("engine says hello") != std::string::npos;
  }));
  EXPECT_EQ(read_file_bytes(log)->find("previous run"), std::string::npos);

  // Ours still runs: a second start launches nothing.
  EXPECT_EQ(answer_text(h.call("native_start")), "OK false");
  const pid_t engine = recorded_pid(f, "pid");
  // The recorded pid is still the one held in the state, so the second start neither launched
  // another engine nor dropped the first.
  EXPECT_EQ(h.state.native_engine.child->pid(), engine);

  EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
  EXPECT_FALSE(h.state.native_engine.child.has_value());
  EXPECT_FALSE(process_alive(engine));
  // The grandchild is not this program's own child, so its end cannot be waited for directly and
  // is polled, while the engine itself must be gone when native_stop returns.
  EXPECT_TRUE(wait_until([&] { return !process_alive(recorded_pid(f, "grandchild")); }));
  // A stop with nothing held is no error.
  EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
}

TEST(NativeStart, OverridesAndInheritedValues) {
  EngineFolders f;
  const auto python = f.write_fake_python("own/python");
  f.write_fake_python("pyenv-ltx/bin/python");
  f.root.write("elsewhere/engine/server.py", "");
  f.root.write("data/ffmpeg/ffmpeg", "");
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", python.string())
      .set("ZORV_ENGINE_SCRIPT", (f.root / "elsewhere/engine/server.py").string())
      .set("ZORV_EXTRA_MODELS", "/their/extra")
      .set("PATH", "/usr/bin:/bin");
  f.root.write("product/models-root.txt", (f.root / "mine").string() + "\n");
  f.root.mkdir("mine");
  Harness h;
  EXPECT_EQ(answer_text(h.call("native_start")), "OK true");
  ASSERT_TRUE(wait_until([&] { return recorded(f); }));
  const auto r = f.read_record();
  // The working folder follows the script: it is the parent of the folder that holds server.py, so
  // elsewhere/engine/server.py runs in elsewhere.
  EXPECT_EQ(r.find("cwd")->second, (f.root / "elsewhere").string());
  EXPECT_EQ(f.record_args().at(1), (f.root / "elsewhere/engine/server.py").string());
  // Index 3 is the value after --models, as the arguments begin with -u, the script and --models.
  // The line end in the override file is not part of the path.
  EXPECT_EQ(f.record_args().at(3), (f.root / "mine").string());
  // A value the studio inherits is passed on and not replaced by data/models_extra.
  EXPECT_EQ(r.find("ZORV_EXTRA_MODELS")->second, "/their/extra");
  // The ffmpeg folder goes in front, so its tools are found before those of the inherited PATH,
  // which is kept whole after the colon.
  EXPECT_EQ(r.find("PATH")->second, (f.data / "ffmpeg").string() + ":/usr/bin:/bin");
  EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
}

// The engine takes requests only with the secret of its own start, which no other local user can
// read: it is in the child's environment, never on its command line.
TEST(NativeStart, EachStartGivesItsEngineASecretThatTheProxyCarries) {
  EngineFolders f;
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", f.write_fake_python("own/python").string());
  Harness h;
  std::vector<std::string> secrets;
  for (int start = 0; start < 2; ++start) {
    ASSERT_EQ(answer_text(h.call("native_start")), "OK true");
    ASSERT_TRUE(wait_until([&] { return recorded(f); }));
    const auto r = f.read_record();
    const std::string secret = r.find("env.ZORV_ENGINE_SECRET")->second;
    EXPECT_EQ(secret.size(), 32u);
    for (const auto& arg : f.record_args()) EXPECT_EQ(arg.find(secret), std::string::npos) << arg;
    // The fake engine ends before the server takes over its role. The headers checked below match
    // only if the state keeps this start's secret after the stop.
    EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
    {
      test::LoopbackServer engine(NATIVE_ENGINE_PORT, [](const test::RecordedRequest&) {
        return test::ScriptedReply{test::LoopbackServer::response(200, "{}")};
      });
      test::HeldEngine held(h.state.native_engine, engine);
      ASSERT_TRUE(h.call("native_get", {{"path", "/v1/health"}}));
      ASSERT_TRUE(h.call("native_post", {{"path", "/v1/jobs"}, {"json", "{}"}}));
      ASSERT_EQ(engine.requests().size(), 2u);
      for (const auto& request : engine.requests()) EXPECT_EQ(request.header("authorization"), "Bearer " + secret);
    }
    secrets.push_back(secret);
    // A record left from the first round would satisfy the next wait at once and give the old
    // secret.
    fs::remove(f.record);
  }
  EXPECT_NE(secrets[0], secrets[1]);
}

// Any local user may listen on the engine's fixed port before the studio starts its engine. A listener
// the studio did not start is sent nothing, neither a job nor the secret, and no engine is started.
TEST(NativePort, OnlyTheEngineTheStudioStartedGetsItsWork) {
  EngineFolders f;
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", f.write_fake_python("own/python").string());
  Harness h;
  // The answer looks like that of a ready engine, so a refusal has to rest on who holds the port
  // and not on what the listener says.
  test::LoopbackServer other(NATIVE_ENGINE_PORT, [](const test::RecordedRequest&) {
    return test::ScriptedReply{test::LoopbackServer::response(200, R"({"id":"0123","state":"ready"})")};
  });
  const auto start = h.call("native_start");
  EXPECT_EQ(std::pair(start.kind(), answer_text(start)), std::pair(FailureKind::busy, kPortTaken));
  EXPECT_FALSE(h.state.native_engine.child.has_value());
  EXPECT_FALSE(recorded(f));
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"native_get", {{"path", "/v1/health"}}},
           {"native_post", {{"path", "/v1/jobs"}, {"json", R"({"prompt":"a letter to my bank"})"}}},
           {"native_get", {{"path", "/v1/jobs/0123"}}}}) {
    const auto a = h.call(command, args);
    EXPECT_EQ(std::pair(a.kind(), answer_text(a)), std::pair(FailureKind::busy, kPortTaken)) << command;
  }
  // Whether anything listens is asked by connecting alone.
  const auto sent = [&] {
    // Each call takes a fresh copy, so a later count includes what came since. An entry with an
    // empty head is a connection that brought no request, and it is not counted.
    const auto all = other.requests();
    return std::count_if(all.begin(), all.end(), [](const test::RecordedRequest& r) { return !r.head.empty(); });
  };
  EXPECT_EQ(sent(), 0);
  EXPECT_FALSE((*h.call("native_health"))["up"].get<bool>());  // another program's port is no engine up
  // The same listener held by the studio's engine is the engine.
  test::HeldEngine held(h.state.native_engine, other);
  EXPECT_TRUE((*h.call("native_health"))["up"].get<bool>());
  EXPECT_EQ(answer_text(h.call("native_start")), "OK false");
  EXPECT_TRUE(h.call("native_get", {{"path", "/v1/health"}}));
  // The one request is that of native_get: the health question and the second start sent none.
  EXPECT_EQ(sent(), 1);
}

// An engine left on the port by an earlier start of this user's studio (it serves this studio's output
// folder) is stopped and replaced, never adopted; one serving another folder is another studio's.
TEST(NativePort, AnEngineAnEarlierStartLeftIsReplacedAndAnotherStudiosIsNot) {
  EngineFolders f;
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", f.write_fake_python("own/python").string());
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "this studio's output folder" : "another output folder");
    // The --output argument is the only difference between the two leftovers, so it alone decides
    // whether native_start replaces the process or reports the port as taken.
    const auto output = ours ? f.data / "output" : f.root / "elsewhere" / "output";
    platform::SpawnOptions o;
    o.program = "/usr/bin/python3";
    // The last argument is the path of left, so left.up appears only after listen() has returned.
    // SO_REUSEADDR lets the second round bind even if connections of the first still linger on the
    // port.
    o.args = {"-c",
              "import socket, sys, time\n"
              "s = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
              "s.bind(('127.0.0.1', 8191))\ns.listen()\nopen(sys.argv[-1] + '.up', 'w').close()\n"
              "time.sleep(600)\n",
              "--output", output.string(), (f.root / "left").string()};
    o.stdout_mode = o.stderr_mode = platform::Stdio::Null;
    // Its own group lets the whole group be killed without touching the test program.
    o.own_process_group = true;
    auto left = platform::Child::spawn(o);
    ASSERT_TRUE(left) << left.error();
    // Without this wait native_start could run before the port is taken and would meet no leftover
    // at all.
    ASSERT_TRUE(wait_until([&] { return fs::exists(f.root / "left.up"); }));
    // A new state holds no child, so the leftover can be recognised only from outside, not from an
    // earlier start in this state.
    Harness h;
    if (ours) {
      EXPECT_EQ(answer_text(h.call("native_start")), "OK true");
      // The leftover is a child of this test, so try_wait here is what notices and collects its
      // end.
      EXPECT_TRUE(wait_until([&] { return left->try_wait().has_value(); }));
      EXPECT_TRUE(wait_until([&] { return recorded(f); }));
      EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
    } else {
      EXPECT_EQ(answer_text(h.call("native_start")), kPortTaken);
      EXPECT_FALSE(left->try_wait().has_value());
      EXPECT_FALSE(recorded(f));
      left->kill_group();
    }
    // The process has to be gone before the next round binds the same port.
    left->wait();
    fs::remove(f.root / "left.up");
    fs::remove(f.record);
  }
}

// The script exits with 3 at once. The ended child stays in the state until native_stop, which
// answers as usual and clears it although there is nothing left to end.
TEST(NativeStop, AfterTheEngineEndedByItself) {
  EngineFolders f;
  const auto python = f.root.write("quick/python", "#!/bin/sh\nexit 3\n");
  fs::permissions(python, fs::perms::owner_all);
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", python.string());
  Harness h;
  EXPECT_EQ(answer_text(h.call("native_start")), "OK true");
  ASSERT_TRUE(wait_until([&] { return h.state.native_engine.child->try_wait().has_value(); }));
  EXPECT_EQ(answer_text(h.call("native_stop")), "OK null");
  EXPECT_FALSE(h.state.native_engine.child.has_value());
}

TEST(NativeHealth, TellsAnEngineThatEndedWhileStartingWithItsLog) {
  EngineFolders f;
  Harness h;
  // Before the first start there is no exit code to tell, so it is null and not 0, and the reason
  // is empty.
  EXPECT_EQ(answer_text(h.call("native_health")),
            "OK " + Json({{"up", false}, {"child_alive", false}, {"exit_code", nullptr}, {"reason", ""}}).dump());
  // One line goes to standard output and one to standard error; the expected reason is the error
  // line, not the progress line.
  const auto python = f.root.write("quick/python",
                                   "#!/bin/sh\necho 'loading models'\n"
                                   "echo \"ModuleNotFoundError: No module named 'numpy'\" >&2\nexit 3\n");
  fs::permissions(python, fs::perms::owner_all);
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", python.string());
  ASSERT_EQ(answer_text(h.call("native_start")), "OK true");
  // Polls with native_health itself and then asks once more, so the exit code and the reason have
  // to outlast repeated questions.
  ASSERT_TRUE(wait_until([&] { return !(*h.call("native_health"))["child_alive"].get<bool>(); }));
  EXPECT_EQ(answer_text(h.call("native_health")),
            "OK " + Json({{"up", false},
                          {"child_alive", false},
                          {"exit_code", 3},
                          {"reason", "ModuleNotFoundError: No module named 'numpy'"}})
                        .dump());
  // Looked at, never taken: the next start launches a fresh engine.
  EXPECT_TRUE(h.state.native_engine.child.has_value());
  // A held child that has ended does not count as running: the answer is true, where a live engine
  // would give false.
  EXPECT_EQ(answer_text(h.call("native_start")), "OK true");
}

// An engine killed mid-job leaves a tool it started (here a sleep) in its group, writing a partial.
// The next job request that finds the port closed ends the group before it removes the partial;
// an engine that still runs (one starting) is left alone.
TEST(NativeEngineGone, ItsGroupEndsBeforeItsPartialsGo) {
  EngineFolders f;
  // Starts a sleep in the background and records its pid. The number is written to a .tmp file and
  // then moved, so a reader never finds the record half written. With STAY set, exec turns the
  // shell itself into a second sleep, so the engine lives on; otherwise it exits and leaves the
  // first sleep orphaned in its group.
  const auto python = f.root.write("orphaning/python",
                                   "#!/bin/sh\n/bin/sleep 60 &\necho \"$!\" > \"$ZORV_TEST_RECORD.tmp\"\n"
                                   "/bin/mv \"$ZORV_TEST_RECORD.tmp\" \"$ZORV_TEST_RECORD\"\n"
                                   "[ -n \"$STAY\" ] && exec /bin/sleep 60\nexit 0\n");
  fs::permissions(python, fs::perms::owner_all);
  test::ScopedEnv e;
  e.set("ZORV_PYTHON", python.string());
  const auto partial = engine_output_dir(f.data) / ".Zorv_upscale4x_a.png.part";
  for (const bool stays : {true, false}) {
    e.set("STAY", stays ? std::optional<std::string>("1") : std::nullopt);
    Harness h;
    ASSERT_EQ(answer_text(h.call("native_start")), "OK true");
    ASSERT_TRUE(wait_until([&] { return recorded(f); }));
    std::ifstream in(f.record);
    pid_t tool = 0;
    in >> tool;
    fs::remove(f.record);
    // The request below must find the engine ended; asked too early, it would meet a shell still
    // on its way out and treat it as running.
    if (!stays) {
      ASSERT_TRUE(wait_until([&] { return h.state.native_engine.child->try_wait().has_value(); }));
    }
    // Written after the start, so whether it is still there later is the doing of the request
    // below and not of the start.
    f.root.write(fs::relative(partial, f.root.path()), "half a picture");
    // Nothing listens on the port in either round, so both get the same sentence and differ only
    // in what is cleaned up.
    EXPECT_EQ(answer_text(h.call("native_get", {{"path", "/v1/jobs/0123"}})), "The engine stopped while it worked.");
    if (stays)
      EXPECT_TRUE(process_alive(tool));
    else
      EXPECT_TRUE(wait_until([&] { return !process_alive(tool); }));
    EXPECT_EQ(fs::exists(partial), stays);
    // With stays true, the partial and the held child both remain; with false, both are gone.
    EXPECT_EQ(h.state.native_engine.child.has_value(), stays);
    (void)h.call("native_stop");
    EXPECT_TRUE(wait_until([&] { return !process_alive(tool); }));
    EXPECT_FALSE(fs::exists(partial));  // a stop removes what the engine left too
  }
}

// The program killed outright (no clean-up runs) or ending normally: no engine process is left.
TEST(NativeStart, EngineGroupEndsWithTheProgram) {
  for (const bool killed : {true, false}) {
    EngineFolders f;
    f.write_fake_python("pyenv-ltx/bin/python");
    // The host is a separate program, so it can be killed without ending the test.
    test::InvokeProcess host;
    host.send("native_start {}");
    ASSERT_TRUE(wait_until([&] { return recorded(f); }));
    // Both pids are read while the host still runs, as its end should take the processes with it.
    const pid_t engine = recorded_pid(f, "pid"), grandchild = recorded_pid(f, "grandchild");
    EXPECT_TRUE(process_alive(engine));
    EXPECT_TRUE(process_alive(grandchild));
    // SIGKILL cannot be caught, so no destructor or handler in the host gets to stop the engine.
    if (killed)
      host.end(SIGKILL);
    else
      host.finish();  // end of input: zorv-invoke's normal way out
    EXPECT_TRUE(wait_until([&] { return !process_alive(engine) && !process_alive(grandchild); }))
        << (killed ? "after SIGKILL" : "after a normal exit");
  }
}

}  // namespace
}  // namespace zorv
