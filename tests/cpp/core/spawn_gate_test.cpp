/*
 * Checks the before_exec hook, which gets the new pid while the child is held short of its
 * program. The tests inspect the held child through /proc, hold gates open from two threads at
 * once, and try a program that doesn't exist.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/process.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(SpawnGate, TheParentSeesTheChildBeforeItRunsItsProgram) {
  platform::SpawnOptions o;
  o.program = "sh";
  o.args = {"-c", "exit 3"};
  o.own_process_group = true;
  bool ran = false;
  o.before_exec = [&](pid_t pid) {
    ran = true;
    // Still this program's image: the child has not exec'd yet, and already leads its group.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"), fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(::getpgid(pid), pid);
  };
  auto child = platform::Child::spawn(o);
  ASSERT_TRUE(child) << child.error();
  // ran is this process's variable, so finding it changed shows the hook ran in the parent and not
  // in the forked copy.
  EXPECT_TRUE(ran);
  EXPECT_EQ(child->wait().shell_code(), 3);
}

TEST(SpawnGate, ChildrenGatedAtOnceFromTwoThreadsNeverWaitOnEachOther) {
  const auto spawn_many = [] {
    for (int i = 0; i < 40; ++i) {
      platform::SpawnOptions o;
      o.program = "true";
      o.stdout_mode = platform::Stdio::Null;
      o.stderr_mode = platform::Stdio::Null;
      // Holding the gate a moment lets the other thread fork while this gate is open.
      o.before_exec = [](pid_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
      auto child = platform::Child::spawn(o);
      ASSERT_TRUE(child) << child.error();
      EXPECT_EQ(child->wait().shell_code(), 0);
    }
  };
  std::thread other(spawn_many);
  spawn_many();
  // There is no timeout here: children waiting on each other would show as a hang in the loops or
  // this join, not as a failed expectation.
  other.join();
}

TEST(SpawnGate, AProgramThatCannotStartIsReportedAfterTheGate) {
  platform::SpawnOptions o;
  o.program = "/nonexistent/tool";
  int calls = 0;
  o.before_exec = [&](pid_t) { ++calls; };
  auto child = platform::Child::spawn(o);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
  // The hook comes before the attempt to exec, so it is called once even for a missing program.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zorv
