/*
 * Checks that SerialWorker runs posted work singly, in order and on another thread, outlives a
 * piece that throws, and finishes the running piece before stop returns. The last test sends a
 * command through invoke_handler to see which thread answers. Posted pieces capture the tests'
 * locals by reference, so each test blocks until that work has reported back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/dispatcher.hpp"
#include "core/serial_worker.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

TEST(SerialWorker, RunsWorkOneAtATimeInPostedOrderOffTheCallersThread) {
  auto& worker = *new SerialWorker();  // never destroyed, like the program's own: its thread runs on
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false, on_caller = false;
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 200; ++i)
    worker.post([&, i] {
      // fetch_add gives the count before the addition, so anything but 0 means another piece is
      // still between its add and its subtract.
      if (running.fetch_add(1) != 0) overlapped = true;
      if (std::this_thread::get_id() == caller) on_caller = true;
      if (i % 50 == 0) std::this_thread::yield();  // give a second runner the chance to show up
      running.fetch_sub(1);
      std::lock_guard lock(mutex);
      order.push_back(i);
      cv.notify_all();
    });
  std::unique_lock lock(mutex);
  cv.wait(lock, [&] { return order.size() == 200; });
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(on_caller);
}

TEST(SerialWorker, AFailingPieceDoesNotStopTheWorker) {
  auto& worker = *new SerialWorker();  // never destroyed, like the program's own: its thread runs on
  std::mutex mutex;
  std::condition_variable cv;
  bool after = false;
  worker.post([] { throw std::runtime_error("x"); });
  worker.post([&] {
    std::lock_guard lock(mutex);
    after = true;
    cv.notify_all();
  });
  std::unique_lock lock(mutex);
  cv.wait(lock, [&] { return after; });
  EXPECT_TRUE(after);
}

TEST(SerialWorker, StopReturnsOnceTheRunningPieceHasFinished) {
  SerialWorker worker;
  std::promise<void> started, release;
  std::atomic<bool> finished{false};
  worker.post([&] {
    started.set_value();
    release.get_future().wait();
    finished = true;
  });
  started.get_future().wait();
  std::thread stopper([&] {
    worker.stop();
    EXPECT_TRUE(finished.load());
  });
  // This must come before the join: stop waits for the piece, and the piece waits for this
  // promise. Whether stop has been entered yet doesn't matter, since finished must be true when it
  // returns either way.
  release.set_value();
  stopper.join();
  worker.post([] { FAIL() << "work posted after the stop ran"; });
  worker.stop();  // a second stop on the way out is harmless
}

TEST(SerialWorker, SynchronousCommandsAnswerFromTheWorkerNotTheCaller) {
  test::Harness h;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> done{false};
  std::thread::id answered_on;
  Call call;
  call.name = "paths";
  Responder responder([&](const Answer&) {
    const auto worker = std::this_thread::get_id();
    // The answering thread's id is taken before the hop to the main loop, where it would be lost.
    // answered_on is set before done, so the test reads it only once it is filled in.
    h.app.run_on_main([&, worker] {
      answered_on = worker;
      done = true;
    });
  });
  ASSERT_TRUE(invoke_handler(std::move(call), responder, h.state, h.app));
  h.app.pump_until([&] { return done.load(); });
  EXPECT_NE(answered_on, caller);
}

}  // namespace
}  // namespace zorv
