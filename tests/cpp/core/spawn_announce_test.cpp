/*
 * Checks what a spawned child writes to announce_fd: its pid on starting, followed by the negated
 * pid if the program can't be run. Each pipe test closes its own write end before reading, since
 * the reader goes on until end of file. The last test runs tied tools from two threads at once.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/engine_groups.hpp"
#include "platform/process.hpp"

namespace zorv {
namespace {

// What the child wrote to the announcement pipe, once every writer has closed it.
std::vector<int32_t> announcements(int read_fd) {
  std::vector<int32_t> messages;
  int32_t m;
  while (::read(read_fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m)) messages.push_back(m);
  ::close(read_fd);
  return messages;
}

TEST(SpawnAnnounce, TheChildAnnouncesItselfAsItStartsItsProgram) {
  int fds[2];
  // O_CLOEXEC drops the inherited write end at exec, so the started program can't hold the pipe
  // open.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::SpawnOptions o;
  o.program = "sh";
  o.args = {"-c", "exit 3"};
  o.own_process_group = true;
  o.announce_fd = fds[1];
  auto child = platform::Child::spawn(o);
  ASSERT_TRUE(child) << child.error();
  const pid_t pid = child->pid();
  EXPECT_EQ(child->wait().shell_code(), 3);
  ::close(fds[1]);
  EXPECT_EQ(announcements(fds[0]), std::vector<int32_t>{pid});
}

TEST(SpawnAnnounce, AProgramThatCannotStartIsReportedAndTakenBack) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::SpawnOptions o;
  o.program = "/nonexistent/tool";
  o.announce_fd = fds[1];
  auto child = platform::Child::spawn(o);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.kind(), FailureKind::not_found);
  // The item is the first missing part of the path, not the whole of it.
  EXPECT_EQ(child.failure().item, "/nonexistent");
  ::close(fds[1]);
  const auto said = announcements(fds[0]);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_GT(said[0], 0);
  // A child with pid 4211 would leave 4211, then -4211, letting a reader strike out the first
  // message.
  EXPECT_EQ(said[1], -said[0]);
}

TEST(SpawnAnnounce, ToolsSpawnedAtOnceFromTwoThreadsAllRunAndEnd) {
  const auto spawn_many = [] {
    for (int i = 0; i < 40; ++i) {
      platform::SpawnOptions o;
      o.program = "true";
      o.stdout_mode = platform::Stdio::Null;
      o.stderr_mode = platform::Stdio::Null;
      auto child = platform::spawn_tied(o);
      ASSERT_TRUE(child) << child.error();
      EXPECT_EQ(platform::wait_tied(*child).shell_code(), 0);
    }
  };
  // Both threads run the same loop, making 80 spawns that can overlap.
  std::thread other(spawn_many);
  spawn_many();
  other.join();
}

}  // namespace
}  // namespace zorv
