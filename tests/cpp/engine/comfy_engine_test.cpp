#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "core/text.hpp"
#include "core/files.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/loopback_server.hpp"
#include "platform/port_probe.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

using test::answer_text;

namespace fs = std::filesystem;
using test::EngineFolders;
using test::Harness;
using test::wait_until;

// Tells that something listens, not whose process it is: a foreign listener gives true as well.
bool port_open() { return platform::loopback_port_open(ENGINE_PORT); }

// The runtime python replaced by the recording script: no engine listens, nothing needs python.
fs::path fake_runtime_python(EngineFolders& f) {
  // make_comfy_backend leaves a link to the system's python here. Writing without removing it
  // first would follow the link and aim at /usr/bin/python3 itself.
  fs::remove(f.backend() / "runtime/bin/python3");
  const auto p = f.write_fake_python("backend/runtime/bin/python3");
  return p;
}

TEST(EngineStart, CommandLineEnvironmentAndSharedModelsFile) {
  EngineFolders f;
  const auto b = f.make_comfy_backend();
  // Comes after make_comfy_backend, which creates the link at this path and would fail if
  // something were already there.
  fake_runtime_python(f);
  // The backslash, the space and the quotes are there to try the escaping in the generated models
  // file.
  const fs::path models = f.root / "mod\\els \"x\"";
  fs::create_directories(models / "checkpoints");
  f.root.write("product/models-root.txt", models.string());
  const fs::path e = b / "ComfyUI";
  // The script records "$@", which leaves out the program itself, so the list begins at -u. The
  // comparison covers order as well as content.
  const std::vector<std::string> base{"-u",
                                      "main.py",
                                      "--listen",
                                      "127.0.0.1",
                                      "--port",
                                      "8190",
                                      "--use-sage-attention",
                                      "--cuda-malloc",
                                      "--fast",
                                      "fp16_accumulation",
                                      "--reserve-vram",
                                      "0.8",
                                      "--disable-auto-launch",
                                      "--disable-pinned-memory",
                                      "--disable-async-offload",
                                      "--extra-model-paths-config",
                                      (e / "zorv-shared-models.yaml").string(),
                                      "--user-directory",
                                      (e / "user").string(),
                                      "--input-directory",
                                      (e / "input").string(),
                                      "--output-directory",
                                      (e / "output").string(),
                                      "--temp-directory",
                                      (e / "temp").string()};
  auto with_packs = base;
  for (const char* a : {"--disable-all-custom-nodes", "--whitelist-custom-nodes", "a", "b"}) with_packs.push_back(a);
  // Just the exact word "full" leaves the packs unrestricted; "Full", an empty text and null all
  // get the whitelist. From ["a","-b","../c","b"] the names a and b remain: "-b" would read as an
  // option and "../c" leads out of the folder. An empty list or no packs file gives the plain
  // command line.
  struct Case {
    Json profile;
    const char* packs_file;
    const std::vector<std::string>* expected;
  } cases[] = {
      {"full", R"({"packs":["a","b"]})", &base},
      {"Full", R"({"packs":["a","b"]})", &with_packs},
      {"fast", R"({"packs":["a","b"]})", &with_packs},
      {"", R"({"packs":["a","b"]})", &with_packs},
      {nullptr, R"({"packs":["a","-b","../c","b"]})", &with_packs},
      {"fast", R"({"packs":[]})", &base},
      {"fast", nullptr, &base},
  };
  Harness h;
  for (const auto& c : cases) {
    // Leftovers would spoil the next round: an old record would end the wait below at once, and a
    // row without a packs file would read the list of the row before.
    fs::remove(f.record);
    fs::remove(f.home / "presets/engine-packs.json");
    if (c.packs_file) {
      ASSERT_EQ(answer_text(h.call("write_engine_packs", {{"json", c.packs_file}})), "OK null");
    }
    ASSERT_EQ(answer_text(h.call("engine_start", {{"profile", c.profile}})), "OK true") << c.profile;
    // Nothing opens the port in this test, so the start is still pending here.
    EXPECT_TRUE(ENGINE_STARTING.load());
    // The script moves its finished record into place, so a record that exists is also complete.
    ASSERT_TRUE(wait_until([&] { return fs::exists(f.record); }));
    EXPECT_EQ(f.record_args(), *c.expected) << c.profile << " " << (c.packs_file ? c.packs_file : "no file");
    EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
  }
  // The record of the last round is still there, since records are removed at the top of a round.
  const auto r = f.read_record();
  // main.py is passed as a relative name, so python finds it only when started in this folder.
  EXPECT_EQ(r.find("cwd")->second, e.string());
  const std::pair<const char*, std::string> env[] = {
      {"env.PYTHONIOENCODING", "utf-8"},
      {"env.PYTHONNOUSERSITE", "1"},
      {"env.HF_HOME", (b / "cache/huggingface").string()},
      {"env.TORCH_HOME", (b / "cache/torch").string()},
      {"env.XDG_CACHE_HOME", (b / "cache").string()},
      {"env.PYTORCH_CUDA_ALLOC_CONF", "expandable_segments:True"},
      {"env.CUDA_MODULE_LOADING", "LAZY"},
      {"env.CUDA_DEVICE_ORDER", "PCI_BUS_ID"},
  };
  for (const auto& [key, value] : env) EXPECT_EQ(r.find(key)->second, value) << key;

  const std::string m = Json(models.string()).dump();
  // The file is JSON text under a .yaml name, which YAML readers accept. Keys stand in byte order,
  // so the capitals of LLM come first and base_path falls among the folder names.
  EXPECT_EQ(
      *read_file_bytes(e / "zorv-shared-models.yaml"),
      "{\n  \"zorv_shared\": {\n    \"LLM\": \"LLM\",\n    \"audio_encoders\": \"audio_encoders\",\n"
      "    \"background_removal\": \"background_removal\",\n    \"base_path\": " +
          m +
          ",\n"
          "    \"checkpoints\": \"checkpoints\",\n    \"classifiers\": \"classifiers\",\n    \"clip\": \"clip\",\n"
          "    \"clip_vision\": \"clip_vision\",\n    \"configs\": \"configs\",\n    \"controlnet\": \"controlnet\",\n"
          "    \"detection\": \"detection\",\n    \"diffusers\": \"diffusers\",\n"
          "    \"diffusion_models\": \"diffusion_models\",\n    \"embeddings\": \"embeddings\",\n"
          "    \"frame_interpolation\": \"frame_interpolation\",\n    \"geometry_estimation\": "
          "\"geometry_estimation\",\n"
          "    \"gligen\": \"gligen\",\n    \"hypernetworks\": \"hypernetworks\",\n    \"is_default\": true,\n"
          "    \"latent_upscale_models\": \"latent_upscale_models\",\n    \"loras\": \"loras\",\n"
          "    \"model_patches\": \"model_patches\",\n    \"optical_flow\": \"optical_flow\",\n"
          "    \"photomaker\": \"photomaker\",\n    \"style_models\": \"style_models\",\n"
          "    \"text_encoders\": \"text_encoders\",\n    \"unet\": \"unet\",\n    \"upscale_models\": "
          "\"upscale_models\",\n"
          "    \"vae\": \"vae\",\n    \"vae_approx\": \"vae_approx\"\n  }\n}");
  // Proves that the folder name really was escaped; otherwise the comparison above could hold with
  // two equally unescaped texts.
  EXPECT_NE(m.find("mod\\\\els \\\"x\\\""), std::string::npos) << m;
  EXPECT_EQ(answer_text(h.call("shared_model_paths")), "OK " + Json(models.string()).dump());
}

// Each step clears the obstacle just reported and leaves the next one, so the answers show which
// check comes first: the engine folder, then python, then the models folder.
TEST(EngineStart, ChecksAnswerInTheirOrder) {
  EngineFolders f;
  Harness h;
  {
    // The data folder as backend has no ComfyUI folder, so writing the shared file fails.
    EXPECT_EQ(h.call("engine_start").kind(), FailureKind::not_found);
    test::ScopedEnv e;
    e.set("ZORV_DATA", (f.root / "nowhere").string());
    EXPECT_EQ(answer_text(h.call("engine_start")), "Zorv engine folder not found");
  }
  const auto b = f.make_comfy_backend();
  fs::remove(b / "runtime/bin/python3");
  EXPECT_EQ(answer_text(h.call("engine_start")), "python missing: " + (b / "runtime/bin/python3").string());
  fs::create_symlink("/usr/bin/python3", b / "runtime/bin/python3");
  // A plain file takes the folder's place, so a check that the path merely exists would wrongly
  // pass.
  fs::remove_all(f.data / "models");
  f.root.write("data/models", "a file where the models folder would be");
  EXPECT_EQ(answer_text(h.call("engine_start")), "Choose the existing model folder in Settings.");
  EXPECT_EQ(answer_text(h.call("shared_model_paths")), "Shared models folder unavailable");
  EXPECT_FALSE(h.state.engine.child.has_value());
  // The models folder is checked before the shared file is written, so a refused start leaves
  // neither a file nor a child.
  EXPECT_FALSE(fs::exists(b / "ComfyUI/zorv-shared-models.yaml"));
  EXPECT_EQ(answer_text(h.call("engine_status")), "OK false");
}

TEST(EngineStart, APythonThatCannotBeStartedIsNamedWithWhere) {
  EngineFolders f;
  const auto b = f.make_comfy_backend();
  const auto python = b / "runtime/bin/python3";
  // The link has to go first: both the write and the permission change below would otherwise act
  // on the system's python.
  fs::remove(python);
  f.root.write("backend/runtime/bin/python3", "#!/bin/sh\n");  // no execute permission, for root too
  fs::permissions(python, fs::perms::owner_read | fs::perms::owner_write);
  Harness h;
  EXPECT_EQ(answer_text(h.call("engine_start")), "Could not start the engine's Python at " + python.string() +
                                                     ": this user has no permission to use " + python.string() + ".");
  EXPECT_EQ(answer_text(h.call("engine_status")), "OK false");
}

TEST(EngineStart, ForeignListenersAreNeitherOursNorKilled) {
  EngineFolders f;
  f.make_comfy_backend();
  Harness h;
  const std::string occupied = "The private backend port 8190 is occupied by another process.";
  {
    // This test program itself listening.
    test::LoopbackServer busy(ENGINE_PORT, [](const test::RecordedRequest&) { return test::ScriptedReply{}; });
    EXPECT_EQ(answer_text(h.call("engine_start")), occupied);
    EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");  // waits out the port, touches nothing
    EXPECT_TRUE(port_open());
  }
  // The very same system python, in another folder: executable alone is no proof of identity.
  platform::SpawnOptions o;
  o.program = "/usr/bin/python3";
  o.args = {"-m", "http.server", "8190", "--bind", "127.0.0.1"};
  o.cwd = f.root.path();
  // Keeps the server's request lines out of the test output.
  o.stdout_mode = o.stderr_mode = platform::Stdio::Null;
  auto foreign = platform::Child::spawn(o);
  ASSERT_TRUE(foreign) << foreign.error();
  // Python needs a moment to bind. Without this wait engine_start could find the port free and
  // start the engine.
  ASSERT_TRUE(wait_until(port_open));
  EXPECT_EQ(answer_text(h.call("engine_start")), occupied);
  EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
  // No exit status yet means the foreign server is still running after engine_stop.
  EXPECT_FALSE(foreign->try_wait().has_value());
  EXPECT_FALSE(fs::exists(f.backend() / "ComfyUI/zorv-shared-models.yaml"));
  // Ended by hand, since engine_stop leaves it alone; the wait reaps it and frees the port for the
  // next test.
  foreign->kill();
  foreign->wait();
}

TEST(EngineStart, OursIsRecognisedStoppedAndLogged) {
  EngineFolders f;
  const auto b = f.make_comfy_backend();
  Harness h;
  ASSERT_EQ(answer_text(h.call("engine_start", {{"profile", "full"}})), "OK true");
  EXPECT_TRUE(ENGINE_STARTING.load());
  // engine_start answers before the server listens, so readiness has to be polled. The long limit
  // leaves room for python to start.
  ASSERT_TRUE(wait_until([] { return !ENGINE_STARTING.load(); }, std::chrono::seconds(30)));
  EXPECT_EQ(answer_text(h.call("engine_status")), "OK true");
  const auto health = h.call("engine_health");
  EXPECT_EQ(answer_text(health), R"(OK {"up":true,"child_alive":true,"exit_code":null,"reason":""})");
  const auto log = *read_file_bytes(f.home / "logs/engine.log");
  EXPECT_TRUE(std::regex_search(log, std::regex("^== engine start [0-9]+ ==\n"))) << log;
  EXPECT_NE(log.find("ComfyUI stand-in: starting server\n"), std::string::npos) << log;
  // The log file keeps the name ComfyUI, as checked above, while the tail shows the same line with
  // "Engine" in its place.
  EXPECT_EQ(answer_text(h.call("engine_log_tail", {{"lines", 2}})),
            "OK " + Json("Engine stand-in: starting server\nTo see the GUI go to: http://127.0.0.1:8190").dump());
  const Json state = Json::parse(test::standin_get("/standin/state"));
  EXPECT_EQ(state["cwd"], (b / "ComfyUI").string());
  EXPECT_TRUE(fs::is_directory(b / "ComfyUI/user"));  // the engine refuses to start without it

  // Already running as ours: false, and nothing is rewritten.
  fs::remove(b / "ComfyUI/zorv-shared-models.yaml");
  EXPECT_EQ(answer_text(h.call("engine_start")), "OK false");
  {
    Harness other;  // a later run of the program: holds no child, still recognises and stops ours
    EXPECT_EQ(answer_text(other.call("engine_start")), "OK false");
    EXPECT_EQ(answer_text(other.call("engine_stop")), "OK null");
    EXPECT_FALSE(port_open());
  }
  // Removed before the two refused starts and still gone, so neither of them wrote it.
  EXPECT_FALSE(fs::exists(b / "ComfyUI/zorv-shared-models.yaml"));
  // The other Harness ended the process, but this one's slot still holds the child and learns of
  // the exit by asking. The stop that follows has nothing left to end and still answers null and
  // empties the slot.
  ASSERT_TRUE(wait_until([&] { return h.state.engine.child->try_wait().has_value(); }));
  EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
  EXPECT_FALSE(h.state.engine.child.has_value());

  // Held child: stop kills it and waits; the port is closed afterwards.
  ASSERT_EQ(answer_text(h.call("engine_start")), "OK true");
  ASSERT_TRUE(wait_until(port_open, std::chrono::seconds(30)));
  // Read before the stop, which empties the slot.
  const pid_t pid = h.state.engine.child->pid();
  EXPECT_EQ(answer_text(h.call("engine_stop")), "OK null");
  EXPECT_FALSE(port_open());
  EXPECT_FALSE(test::process_alive(pid));
  EXPECT_EQ(answer_text(h.call("engine_status")), "OK false");
}

}  // namespace
}  // namespace zorv
