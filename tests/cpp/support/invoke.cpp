/*
 * Turns the dispatcher's asynchronous answers into plain return values for tests. Each call goes
 * to invoke_handler with a Responder that posts the answer to the app's main queue, and the
 * calling thread pumps that queue until the answer has arrived. A command that never answers
 * therefore keeps its test waiting in pump_until.
 */
#include "support/invoke.hpp"

#include <atomic>
#include <memory>

#include "commands/args.hpp"
#include "commands/dispatcher.hpp"

namespace zorv::test {
namespace {

Answer run(Harness& h, Call call) {
  auto result = std::make_shared<std::optional<Answer>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Copied now, because `call` is moved away before the not-found answer needs the name.
  const std::string name = call.name;
  // The answer is taken on the pumping thread: once the call returns, no worker is still using the app.
  Responder responder([&h, result, done](const Answer& a) {
    h.app.run_on_main([result, done, a] {
      *result = a;
      *done = true;
    });
  });
  // An unknown name is answered through the same responder, so the wait below ends in this case
  // too.
  if (!invoke_handler(std::move(call), responder, h.state, h.app)) responder.answer(command_not_found(name));
  h.app.pump_until([&] { return done->load(); });
  return **result;
}

}  // namespace

Answer Harness::call(const std::string& name, const Json& payload) {
  Call c;
  c.name = name;
  c.payload = payload;
  return run(*this, std::move(c));
}

Answer Harness::call(Call call) { return run(*this, std::move(call)); }

Answer Harness::call_with_body(const std::string& name, const Json& payload, std::string body) {
  Call c;
  c.name = name;
  c.payload = payload;
  c.body = std::make_shared<const std::string>(std::move(body));
  return run(*this, std::move(c));
}

bool Harness::handled(const std::string& name, const Json& payload) {
  Call c;
  c.name = name;
  c.payload = payload;
  auto done = std::make_shared<std::atomic<bool>>(false);
  Responder responder([this, done](const Answer&) { app.run_on_main([done] { *done = true; }); });
  const bool ok = invoke_handler(std::move(c), responder, state, app);
  // A refused name gets no answer, so waiting for one would not end.
  if (ok) app.pump_until([&] { return done->load(); });
  return ok;
}

}  // namespace zorv::test
