/*
 * Builds what the engine tests run against: folders under one temporary root, environment
 * variables that point at them, and processes that stand in for the engine. The constructor makes
 * the data folder serve as backend, and make_comfy_backend then adds a separate one and redirects
 * ZORV_BACKEND to it. The fake python learns from ZORV_TEST_RECORD where to write, and read_record
 * and record_args take that file apart. HeldEngine instead fills the engine slot directly, under
 * the slot's mutex.
 */
#include "engine/engine_fixture.hpp"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "net/http_client.hpp"

namespace zorv::test {

namespace fs = std::filesystem;

EngineFolders::EngineFolders() {
  home = root / "product";
  data = root / "data";
  record = root / "record.txt";
  root.write("product/presets/presets.json", "{}");
  root.write("product/engine/server.py", "# stand-in\n");
  root.write("data/runtime.ready", "");
  root.write("data/runtime/bin/python3", "");
  // The unset variables matter as much as the set ones: values from the developer's own shell
  // would otherwise steer the tests.
  env.set("ZORV_TOL_HOME", home.string())
      .set("ZORV_DATA", data.string())
      .set("ZORV_BACKEND", std::nullopt)
      .set("ZORV_PYTHON", std::nullopt)
      .set("ZORV_ENGINE_SCRIPT", std::nullopt)
      .set("ZORV_EXTRA_MODELS", std::nullopt)
      .set("ZORV_TEST_RECORD", record.string());
}

fs::path EngineFolders::write_fake_python(const fs::path& rel) const {
  // The record is written under a temporary name and moved at the end, after both stream lines, so
  // whoever sees it sees it whole. Tools are called by full path and work whatever PATH the script
  // is given. The final exec keeps the process id, so the recorded pid stays that of the sleeping
  // child.
  const auto p = root.write(rel,
                            "#!/bin/sh\n"
                            "/bin/sleep 60 &\n"
                            "{ echo \"cwd=$(pwd)\"; for a in \"$@\"; do echo \"arg=$a\"; done\n"
                            "  echo \"PATH=${PATH-<unset>}\"; echo \"PYTHONIOENCODING=$PYTHONIOENCODING\"\n"
                            "  echo \"ZORV_EXTRA_MODELS=$ZORV_EXTRA_MODELS\"; echo \"pid=$$\"; echo \"grandchild=$!\"\n"
                            "  /usr/bin/env | /bin/sed 's/^/env./'\n"
                            "} > \"$ZORV_TEST_RECORD.tmp\"\n"
                            "echo 'engine says hello'\n"
                            "echo 'engine complains' >&2\n"
                            "/bin/mv \"$ZORV_TEST_RECORD.tmp\" \"$ZORV_TEST_RECORD\"\n"
                            "exec /bin/sleep 60\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

std::multimap<std::string, std::string> EngineFolders::read_record() const {
  std::multimap<std::string, std::string> out;
  std::ifstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=' so that values may contain more of them: "env.A=b=c" gives "env.A"
    // and "b=c". Lines without one are skipped.
    const auto eq = line.find('=');
    if (eq != std::string::npos) out.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

std::vector<std::string> EngineFolders::record_args() const {
  std::vector<std::string> args;
  const auto r = read_record();
  // A multimap keeps equal keys in the order they were inserted, so the arguments come out as they
  // were passed.
  auto [from, to] = r.equal_range("arg");
  for (auto it = from; it != to; ++it) args.push_back(it->second);
  return args;
}

fs::path EngineFolders::make_comfy_backend() {
  const auto b = backend();
  root.write("backend/zorv-backend.json", "{}");
  root.write("backend/runtime.ready", "");
  fs::create_directories(b / "ComfyUI");
  // This copy and the link below fail when their target exists, so call this once per fixture.
  fs::copy_file(fs::path(ZORV_SOURCE_DIR) / "tests/standin_comfy/main.py", b / "ComfyUI/main.py");
  fs::create_directories(b / "runtime/bin");
  fs::create_symlink("/usr/bin/python3", b / "runtime/bin/python3");
  env.set("ZORV_BACKEND", b.string());
  return b;
}

void EngineFolders::script_standin(const std::string& json) const { root.write("backend/ComfyUI/standin.json", json); }

std::string standin_get(const std::string& path) {
  net::HttpRequest r;
  r.url = "http://127.0.0.1:8190" + path;
  r.timeout_ms = 10000;
  auto response = net::perform(r);
  // A failed request gives the same empty text as an empty body; parsing it as JSON then throws.
  return response ? response->body : "";
}

// The outcome is dropped, so a failed request shows only in what the test checks next.
void standin_post(const std::string& path, const std::string& json) {
  net::HttpRequest r;
  r.method = "POST";
  r.url = "http://127.0.0.1:8190" + path;
  r.headers = {"Content-Type: application/json"};
  r.body = json;
  r.timeout_ms = 10000;
  (void)net::perform(r);
}

HeldEngine::HeldEngine(NativeEngine& slot, const LoopbackServer& server) : slot_(slot) {
  platform::SpawnOptions o;
  o.program = "/bin/sleep";
  o.args = {"600"};
  // The listening socket is close-on-exec, so it is handed over as the child's stdout to survive
  // the exec. sleep writes nothing to it.
  o.stdout_mode = platform::Stdio::Fd;
  o.stdout_fd = server.listening_descriptor();
  o.stderr_mode = platform::Stdio::Null;
  // With a group of its own, kill_group in the destructor cannot reach the test program.
  o.own_process_group = true;
  auto child = platform::Child::spawn(o);
  if (!child) throw std::runtime_error("cannot start the held engine: " + child.error());
  std::lock_guard lock(slot_.mutex);
  slot_.child = std::move(*child);
}

HeldEngine::~HeldEngine() {
  std::lock_guard lock(slot_.mutex);
  // A test may already have stopped the engine and emptied the slot.
  if (!slot_.child) return;
  slot_.child->kill_group();
  slot_.child->wait();
  slot_.child.reset();
}

std::string answer_text(const Answer& answer) { return answer ? "OK " + answer->dump() : answer.error(); }

bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The name in parentheses may itself hold spaces or ')', so the last ')' is the one to search
  // for. In "42 (sh) Z 1" it is at 6 and the state at 8. A process that is gone has no file, which
  // leaves the text empty and answers false.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  return stat[close + 2] != 'Z';
}

}  // namespace zorv::test
