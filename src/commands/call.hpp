#pragma once
// One command call from the page, and the responder that answers it exactly once.
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"

#include "core/result.hpp"

namespace zorv {

using Answer = Result<Json>;

struct Call {
  std::string name;
  Json payload = Json::object();
  // The request's binary body (a file the page sends as it is), for the command's one bytes argument.
  std::shared_ptr<const std::string> body;
  // Arguments whose text held a lone UTF-16 surrogate (replaced by the shell so the call could be read).
  std::vector<std::string> lone_surrogate_args;
  // Set while the arguments are still the page's text: the worker that runs the command reads them
  // into `payload` (and `lone_surrogate_args`) first, so a large one is not read on the window's loop.
  std::function<Result<void>(Call&)> read_payload;
};

/** Answers the page's pending call once; further answers are ignored. Copies share one answer. */
class Responder {
 public:
  using Sink = std::function<void(const Answer&)>;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void answer(const Answer& answer) const {
    Sink sink;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->sink) return;
      sink = std::move(state_->sink);
      state_->sink = nullptr;
    }
    sink(answer);
  }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    std::mutex mutex;
    Sink sink;
  };
  std::shared_ptr<State> state_;
};

}  // namespace zorv
