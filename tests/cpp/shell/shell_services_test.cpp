/*
 * Checks the shell's services with outside programs replaced by small scripts in a temporary
 * folder. A power or GPU test puts its scripts on PATH through ScriptedTools, runs a command
 * through Harness or calls the parser directly, then compares the answer, the saved plan and the
 * recorded tool calls. The keep-awake tests share the flags RENDERING and ENGINE_STARTING, which
 * belong to no object, so they clear both before their first pass. The log tests must point
 * ZORV_TOL_HOME at a temporary home before their Harness is built.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>

#include "platform/battery.hpp"
#include "shell/app_exit.hpp"
#include "shell/app_log.hpp"
#include "shell/gpu_status.hpp"
#include "shell/keep_awake.hpp"
#include "shell/power_plan.hpp"
#include "support/invoke.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::ScopedEnv;
using test::TempDir;

// Scripted outside tools on PATH: each prints the file its test gives it and records its calls.
struct ScriptedTools {
  TempDir dir;
  // Declared after `dir`, so it is destroyed first: PATH is back to its old value before the
  // scripts' folder goes.
  ScopedEnv env;
  ScriptedTools() {
    dir.mkdir("bin");
    // The test's own folder comes first, so its scripts win over system programs, while the
    // scripts still find `cat` in the system folders.
    env.set("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
  }
  // `body` is a shell script fragment; "$@" are the tool's arguments.
  void tool(const std::string& name, const std::string& body) const {
    // The call is logged before the body runs, so a tool that fails is recorded too. Echo joins
    // the arguments with spaces, which gives one line per call, in call order.
    const auto p =
        dir.write("bin/" + name, "#!/bin/sh\necho \"$@\" >> " + (dir / "calls").string() + "\n" + body + "\n");
    // A freshly written file has no execute permission, and without it the script could not be
    // started from PATH.
    fs::permissions(p, fs::perms::owner_all);
  }
  std::vector<std::string> calls() const {
    // When no tool has run there is no file; the stream then fails to open and the list comes back
    // empty.
    std::ifstream in(dir / "calls");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

const char* kBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";

// A powercfg whose active plan lives in a file, so /setactive really switches it.
void stateful_powercfg(const ScriptedTools& t, const std::string& list_extra = "", const std::string& dup = "") {
  t.dir.write("active", kBalanced);
  const std::string state = (t.dir / "active").string();
  // The script reads the state file anew on each run, so what one /setactive writes is what the
  // next /getactivescheme prints. Any GUID other than 8c5e7fda... is named Balanced, so a
  // duplicated plan is told apart by its GUID alone.
  t.tool("powercfg", R"SH(a=$(cat )SH" + state + R"SH()
name=Balanced; [ "$a" = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c" ] && name="High performance"
case "$1" in
  /getactivescheme) echo "Power Scheme GUID: $a  ($name)" ;;
  /list) echo "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced) *"; )SH" +
                         list_extra + R"SH( ;;
  -duplicatescheme) )SH" +
                         dup + R"SH( ;;
  /setactive) echo "$2" > )SH" +
                         state + R"SH( ;;
esac)SH");
}

TEST(PowerBoost, SwitchesSavesAndRestores) {
  ScriptedTools t;
  // With the High performance plan listed, no -duplicatescheme call is expected below.
  stateful_powercfg(t, R"SH(echo "Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)")SH");
  Harness h;
  auto a = h.call("power_boost");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
  EXPECT_EQ(h.state.power_plan.saved, kBalanced);
  // A second call finds the plan already active and changes nothing.
  EXPECT_EQ(*h.call("power_boost"), "already");
  EXPECT_EQ(h.state.power_plan.saved, kBalanced);
  // The first boost accounts for four calls: query, list, switch, and a query that sees the new
  // plan. The second boost adds only the fifth, a query, and so must not overwrite the saved plan
  // with the boosted one.
  EXPECT_EQ(t.calls(),
            (std::vector<std::string>{"/getactivescheme", "/list", "/setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c",
                                      "/getactivescheme", "/getactivescheme"}));
  // The exit clean-up puts the user's plan back exactly once.
  run_exit_cleanup(h.state);
  run_exit_cleanup(h.state);
  const auto calls = t.calls();
  EXPECT_EQ(calls.back(), std::string("/setactive ") + kBalanced);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("/setactive ") + kBalanced), 1);
  EXPECT_FALSE(h.state.power_plan.saved);
}

TEST(PowerBoost, HiddenPlanIsDuplicatedFirst) {
  ScriptedTools t;
  const std::string copy = "11111111-2222-3333-4444-555555555555";
  // /list shows only Balanced here, so the plan to activate has to come from the GUID that
  // -duplicatescheme prints, not from the well-known one.
  stateful_powercfg(t, "", "echo \"Power Scheme GUID: " + copy + "  (High performance)\"");
  Harness h;
  EXPECT_EQ(*h.call("power_boost"), copy);
  EXPECT_EQ(t.calls()[2], "-duplicatescheme 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
}

TEST(PowerBoost, FailuresSaveNothing) {
  {
    ScriptedTools t;  // no powercfg at all
    // Cuts PATH down to the empty script folder, so that no powercfg installed on the machine can
    // answer.
    t.env.set("PATH", (t.dir / "bin").string());
    Harness h;
    EXPECT_EQ(h.call("power_boost").error(), "powercfg failed");
    EXPECT_FALSE(h.state.power_plan.saved);
  }
  {
    ScriptedTools t;  // runs, but the switch does not take
    // Only /getactivescheme prints anything, and it names Balanced each time; with any other
    // argument the script prints nothing and ends with status 1.
    t.tool("powercfg",
           std::string("[ \"$1\" = /getactivescheme ] && echo \"Power Scheme GUID: ") + kBalanced + "  (Balanced)\"");
    Harness h;
    EXPECT_EQ(h.call("power_boost").error(), "powercfg failed");
    EXPECT_FALSE(h.state.power_plan.saved);
  }
  {
    ScriptedTools t;
    // Ultimate Performance already counts as boosted, so a single query is enough and no list or
    // switch may follow.
    t.tool("powercfg", "echo 'Power Scheme GUID: e9a42b02-d5df-448d-aa00-03f14749eb61  (Ultimate Performance)'");
    Harness h;
    EXPECT_EQ(*h.call("power_boost"), "already");
    EXPECT_EQ(t.calls().size(), 1u);
  }
}

TEST(PlanGuid, FirstThirtySixCharacterWordWithADash) {
  EXPECT_EQ(first_plan_guid("Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)"), kBalanced);
  // The no-break space is the two bytes C2 A0 and must end the word, or the GUID would be part of
  // a 39-byte word. The literal is split because "381b" would otherwise be read as more digits of
  // the \xA0 escape.
  EXPECT_EQ(first_plan_guid("x\xC2\xA0"
                            "381b4222-f694-41f0-9685-ff5bb260df2e"),
            kBalanced);  // no-break space
  // The first word is 36 characters long but has no dash, so the search must go on to the next
  // one.
  EXPECT_EQ(first_plan_guid("abcdefabcdefabcdefabcdefabcdefabcdef 381b4222-f694-41f0-9685-ff5bb260df2e"), kBalanced);
  EXPECT_EQ(first_plan_guid("no guid here"), std::nullopt);
}

TEST(GpuStatus, ParsesNvidiaSmiAndPowercfg) {
  ScriptedTools t;
  // The fake picks its answer by the first argument. The name query prints two cards, of which
  // only the first may be reported, and the memory query has uneven spaces that must be trimmed.
  t.tool("nvidia-smi", R"(case "$1" in
  --query-gpu=name,*) echo "NVIDIA GeForce RTX 4090, 550.54, 2520 MHz, 3105 MHz"; echo "second gpu, 1, 2, 3" ;;
  *) echo " 1024, 24564 ,23540" ;;
esac)");
  t.tool("powercfg", "echo 'Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)'");
  const auto s = rtx_status();
  // The text comparison pins the order of the keys as well. Whether the test machine runs on
  // battery is unknown, so that one value is taken from the answer itself.
  EXPECT_EQ(s.dump(),
            R"({"gpu":"NVIDIA GeForce RTX 4090","driver":"550.54","clocks":"2520 MHz / 3105 MHz","dlss_runtime":false,)"
            R"("nvenc":false,"on_battery":)" +
                std::string(s["on_battery"].get<bool>() ? "true" : "false") +
                R"(,"power_plan":"High performance","high_performance":true})");
  EXPECT_EQ(gpu_mem().dump(), R"({"used_mb":1024,"total_mb":24564,"free_mb":23540})");

  // One field that is no number makes the whole answer null, even though 1024 and 5 could be read.
  t.tool("nvidia-smi", "echo '1024, [N/A], 5'");
  EXPECT_TRUE(gpu_mem().is_null());
}

TEST(GpuStatus, NoToolsGiveDefaults) {
  ScriptedTools t;
  t.env.set("PATH", (t.dir / "bin").string());
  const auto s = rtx_status();
  EXPECT_EQ(s["gpu"], "");
  EXPECT_EQ(s["clocks"], "");
  EXPECT_EQ(s["power_plan"], "");
  EXPECT_EQ(s["nvenc"], false);
  EXPECT_TRUE(gpu_mem().is_null());
}

TEST(GpuNumber, Parsing) {
  // Surrounding spaces and a leading plus are accepted. 4294967295 is the largest uint32_t, so the
  // next number must give no value rather than wrap to 0.
  const struct {
    const char* in;
    std::optional<uint32_t> out;
  } cases[] = {{" 42 ", 42},           {"+7", 7},           {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
               {"", std::nullopt},     {"+", std::nullopt}, {"-1", std::nullopt},        {"1.5", std::nullopt},
               {"[N/A]", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_gpu_number(c.in), c.out) << c.in;
}

TEST(Battery, MainsLineDecides) {
  TempDir d;
  EXPECT_FALSE(platform::on_battery(d / "none"));  // no supplies: a desktop
  d.write("AC/type", "Mains\n");
  d.write("AC/online", "1\n");
  d.write("BAT0/type", "Battery\n");
  // The battery stays at Discharging through both checks below, so only the change of AC/online
  // from 1 to 0 can turn the answer.
  d.write("BAT0/status", "Discharging\n");
  EXPECT_FALSE(platform::on_battery(d.path()));
  d.write("AC/online", "0\n");
  EXPECT_TRUE(platform::on_battery(d.path()));
}

// Counts the calls instead of keeping an on/off state, so a repeated hold or release shows up as
// 2.
struct FakeInhibitor : platform::SleepInhibitor {
  int holds = 0, releases = 0;
  void hold() override { ++holds; }
  void release() override { ++releases; }
};

TEST(KeepAwake, HoldsWhileEitherFlagAndReleasesOnce) {
  FakeInhibitor inhibitor;
  KeepAwake k(inhibitor);
  RENDERING = false;
  ENGINE_STARTING = false;
  k.pass();
  EXPECT_EQ(inhibitor.holds + inhibitor.releases, 0);  // both clear from the start: no call

  Harness h;
  ASSERT_TRUE(h.call("set_rendering", {{"on", true}}));
  // Switching on twice and off once must leave the flag clear: it is a flag, not a counter.
  ASSERT_TRUE(h.call("set_rendering", {{"on", true}}));
  k.pass();
  EXPECT_EQ(inhibitor.holds, 1);
  ENGINE_STARTING = true;
  ASSERT_TRUE(h.call("set_rendering", {{"on", false}}));
  EXPECT_FALSE(RENDERING);
  k.pass();
  EXPECT_EQ(inhibitor.releases, 0);  // the engine start still holds
  ENGINE_STARTING = false;
  k.pass();
  // A second pass with nothing running must not release again, as the count of 1 below shows.
  k.pass();
  EXPECT_EQ(inhibitor.releases, 1);
  // The text "true" is refused where a boolean is needed, and the flag keeps its value.
  EXPECT_FALSE(h.call("set_rendering", {{"on", "true"}}));
  EXPECT_FALSE(RENDERING);
}

TEST(KeepAwake, AnExportHoldsAsARenderDoes) {
  FakeInhibitor inhibitor;
  KeepAwake k(inhibitor);
  RENDERING = false;
  ENGINE_STARTING = false;
  {
    // Two exports overlap during the pass, yet one hold is expected. Leaving the scope ends both,
    // after which no work is running.
    const ExportRunning first;
    const ExportRunning second;
    EXPECT_TRUE(work_running());
    k.pass();
  }
  EXPECT_EQ(inhibitor.holds, 1);
  EXPECT_FALSE(work_running());
  k.pass();
  EXPECT_EQ(inhibitor.releases, 1);
}

// A product home whose logs folder the commands write to.
struct AppLogHome : ::testing::Test {
  TempDir d;
  ScopedEnv env;
  // Optional so that SetUp can build it after the home folder and the variable are in place. As
  // the last member it is destroyed first, while both still exist.
  std::optional<Harness> harness;
  void SetUp() override {
    d.write("home/presets/presets.json", "{}");
    env.set("ZORV_TOL_HOME", (d / "home").string());
    harness.emplace();
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(AppLogHome, AppendsTimestampedRecords) {
  auto& h = *harness;
  for (const char* line : {"first", "", "two\nlines"}) ASSERT_TRUE(h.call("applog", {{"line", line}}));
  const std::string all = read(d / "home/logs/zorv-ai.log");
  // Each record is a number, a space, the text and a newline. An empty text still makes a record,
  // and a newline inside a text is written as it is.
  EXPECT_TRUE(std::regex_match(all, std::regex("[0-9]+ first\n[0-9]+ \n[0-9]+ two\nlines\n"))) << all;
}

TEST_F(AppLogHome, LongLinesAreCutAndAFullLogIsMovedAsideOnce) {
  auto& h = *harness;
  const auto log = d / "home/logs/zorv-ai.log";
  const auto previous = d / "home/logs/zorv-ai.log.1";
  // "é" straddles the cut: it is kept whole or not at all.
  std::string huge(kAppLogLineBytes - 1, 'a');
  huge += "\xC3\xA9";
  huge += std::string(5'000'000, 'b');
  ASSERT_TRUE(h.call("applog", {{"line", huge}}));
  const std::string cut = read(log);
  // The limit falls between the two bytes of "é", so both are dropped: 2 + 5,000,000 = 5,000,002
  // bytes cut, and kAppLogLineBytes - 1 kept.
  const std::string kept = " " + std::string(kAppLogLineBytes - 1, 'a') + " [5000002 more bytes cut]\n";
  ASSERT_GT(cut.size(), kept.size());
  EXPECT_EQ(cut.substr(cut.size() - kept.size()), kept) << cut.substr(cut.size() - 80);

  d.write("home/logs/zorv-ai.log.1", "oldest\n");
  // A log of exactly kAppLogRotateBytes is already full: the next record moves it aside, replacing
  // the "oldest" file, and starts a new one.
  d.write("home/logs/zorv-ai.log", std::string(kAppLogRotateBytes, 'x'));
  ASSERT_TRUE(h.call("applog", {{"line", "fresh"}}));
  EXPECT_TRUE(std::regex_match(read(log), std::regex("[0-9]+ fresh\n"))) << read(log);
  EXPECT_EQ(read(previous), std::string(kAppLogRotateBytes, 'x'));

  for (int i = 0; i < 5; ++i) ASSERT_TRUE(h.call("applog", {{"line", huge}}));
  // Writes more than twice the rotation size in full-length records, so the log has to be moved
  // aside on the way.
  for (size_t i = 0; i < 2 * kAppLogRotateBytes / kAppLogLineBytes + 10; ++i)
    ASSERT_TRUE(h.call("applog", {{"line", std::string(kAppLogLineBytes, 'c')}}));
  // A log just under its limit may still take one whole record, hence the extra line length; the
  // 64 bytes leave room for the number in front, the cut note and the newline.
  EXPECT_LE(std::filesystem::file_size(log), kAppLogRotateBytes + kAppLogLineBytes + 64);
  EXPECT_LE(std::filesystem::file_size(previous), kAppLogRotateBytes + kAppLogLineBytes + 64);
}

}  // namespace
}  // namespace zorv
