/*
 * Follows the WebSocket link from the ws_start command to the app events it emits, against an
 * engine on loopback. One test takes the link through its life: start before the engine runs,
 * open, a prompt's messages, odd frames, a dropped socket, an upload and engine_stop. All steps
 * share one growing event list, and an index found in one step is where a later search begins, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/loopback_server.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::wait_until;

const std::string kClientId = "tab 1&x=\xC3\xBC";

// The events from `from` on, as "name payload" lines.
std::vector<std::string> events_since(const RecordingApp& app, size_t from) {
  std::vector<std::string> out;
  const auto all = app.events();
  // dump() quotes a string payload and escapes the quotes inside it, while a null payload becomes
  // the bare word null; the prefixes searched for below are written that way.
  for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].name + " " + all[i].payload.dump());
  return out;
}

// The result is an index into the whole event list, so it can serve as the next start; the event
// at that start is searched too. On a timeout the test is marked failed but goes on with 0.
size_t wait_for_event(const RecordingApp& app, size_t from, const std::string& prefix) {
  size_t found = 0;
  const bool ok = wait_until([&] {
    const auto e = events_since(app, from);
    for (size_t i = 0; i < e.size(); ++i) {
      if (e[i].rfind(prefix, 0) == 0) {
        found = from + i;
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(ok) << "no event " << prefix;
  return found;
}

// The payload is a JSON string whose content is JSON again, so it is unwrapped first and then
// parsed.
std::string message_type(const RecordingApp::Event& e) {
  return Json::parse(e.payload.get<std::string>())["type"].get<std::string>();
}

// The link lives as long as the process; so does the shell it emits through.
TEST(WsLink, ForwardsTextMessagesInOrderAndReconnects) {
  test::EngineFolders f;
  f.make_comfy_backend();
  auto& h = *new test::Harness;
  ASSERT_EQ(h.call("ws_start", {{"clientId", kClientId}})->dump(), "null");
  EXPECT_TRUE(h.app.events().empty());  // nothing while no engine listens

  ASSERT_EQ(h.call("engine_start")->dump(), "true");
  const size_t open = wait_for_event(h.app, 0, "comfy-ws-open null");
  EXPECT_EQ(open, 0u);
  // The space after comfy-ws keeps the search from stopping at comfy-ws-open, the very event it
  // starts on.
  const size_t status = wait_for_event(h.app, open, "comfy-ws ");
  // The id arrives whole at the engine: spaces, "&" and "=" cannot change the query.
  EXPECT_EQ(Json::parse(h.app.events()[status].payload.get<std::string>())["data"]["sid"], kClientId);
  // A second start is answered like the first but does not replace the id, as the engine's socket
  // table shows after the reconnect below.
  ASSERT_EQ(h.call("ws_start", {{"clientId", "another"}})->dump(), "null");

  const Json prompt = {{"prompt", {{"3", {{"class_type", "KSampler"}}}, {"9", {{"class_type", "SaveImage"}}}}},
                       {"client_id", kClientId}};
  const size_t before = h.app.events().size();
  const auto posted = h.call("engine_post", {{"path", "/prompt"}, {"json", prompt.dump()}});
  ASSERT_TRUE(posted) << posted.error();
  EXPECT_EQ((*posted)["status"], 200);
  const std::string prompt_id = Json::parse((*posted)["body"].get<std::string>())["prompt_id"];
  // Three executing messages come for this prompt; the null node marks the last, so the wait
  // cannot end on an earlier one.
  const size_t done = wait_for_event(h.app, before, R"(comfy-ws "{\"type\": \"executing\", \"data\": {\"node\": null)");
  std::vector<std::string> types;
  for (size_t i = before; i <= done; ++i) types.push_back(message_type(h.app.events()[i]));
  EXPECT_EQ(types, (std::vector<std::string>{"execution_start", "executing", "executing", "progress", "progress",
                                             "progress", "progress", "executed", "executing"}));
  const auto history = h.call("engine_get", {{"path", "/history/" + prompt_id}});
  ASSERT_TRUE(history);
  const Json record = Json::parse((*history)["body"].get<std::string>());
  const std::string image = record[prompt_id]["outputs"]["9"]["images"][0]["filename"];
  EXPECT_TRUE(fs::exists(f.backend() / "ComfyUI/output" / image));

  // Binary frames are dropped; the next text message, even an empty one, is forwarded.
  const size_t mark = h.app.events().size();
  // The empty text goes last: once it has arrived, an event made from the binary frame would
  // already stand before it and break the comparison.
  test::standin_post("/standin/ws/send", R"({"binary_hex": "00ff10"})");
  test::standin_post("/standin/ws/send", R"({"text": "after binary"})");
  test::standin_post("/standin/ws/send", R"({"text": ""})");
  wait_for_event(h.app, mark, R"(comfy-ws "")");
  EXPECT_EQ(events_since(h.app, mark), (std::vector<std::string>{R"(comfy-ws "after binary")", R"(comfy-ws "")"}));

  // The engine drops the socket: closed, then open again under the same id.
  test::standin_post("/standin/ws/drop", "{}");
  const size_t closed = wait_for_event(h.app, mark, "comfy-ws-closed null");
  const size_t reopened = wait_for_event(h.app, closed, "comfy-ws-open null");
  EXPECT_EQ(reopened, closed + 1);
  const Json state = Json::parse(test::standin_get("/standin/state"));
  EXPECT_EQ(state["sockets"][kClientId], 1);
  EXPECT_FALSE(state["sockets"].contains("another"));

  // The upload reaches the engine's input folder through the proxy.
  const auto upload = h.call_with_body("engine_upload", {{"name", "in put.png"}}, "PNGDATA");
  ASSERT_TRUE(upload) << upload.error();
  EXPECT_EQ(Json::parse((*upload)["body"].get<std::string>())["name"], "in put.png");
  EXPECT_EQ(*read_file_bytes(f.backend() / "ComfyUI/input/in put.png"), "PNGDATA");

  // Taken before the stop, so the comfy-ws-closed left by the earlier drop cannot satisfy the
  // wait.
  const size_t stopping = h.app.events().size();
  EXPECT_EQ(h.call("engine_stop")->dump(), "null");
  wait_for_event(h.app, stopping, "comfy-ws-closed null");
}

}  // namespace
}  // namespace zorv
