/*
 * Runs fit_window over a table of work areas and last sizes, comparing the window size and its
 * minimum in one go. A last size takes the place of the wanted one.
 */
#include <gtest/gtest.h>

#include "webshell/window_fit.hpp"

namespace zorv::webshell {
namespace {

TEST(WindowFit, TheWindowAndItsMinimumStayWithinTheWorkArea) {
  const WindowSize wanted{1400, 880}, least{1100, 700};
  struct Case {
    const char* what;
    // {0, 0} means the area is unknown, so nothing is cut.
    WindowSize work_area;
    std::optional<WindowSize> last;
    // Size first, then minimum. Each side is cut on its own: a 1280 x 680 area leaves the minimum
    // width at 1100 but lowers its height from 700 to 680.
    WindowFit fit;
  } cases[] = {
      {"a screen with room", {1920, 1052}, std::nullopt, {{1400, 880}, {1100, 700}}},
      // 1920 x 1080 at scale 2, a panel taking 24 logical pixels.
      {"a screen smaller than the minimum", {960, 516}, std::nullopt, {{960, 516}, {960, 516}}},
      {"smaller one way only", {1280, 680}, std::nullopt, {{1280, 680}, {1100, 680}}},
      {"the last size", {1920, 1052}, WindowSize{1600, 1000}, {{1600, 1000}, {1100, 700}}},
      {"a last size larger than this screen", {1366, 740}, WindowSize{1900, 1040}, {{1366, 740}, {1100, 700}}},
      {"a last size below the minimum", {1920, 1052}, WindowSize{300, 200}, {{1100, 700}, {1100, 700}}},
      {"no work area known", {0, 0}, std::nullopt, {{1400, 880}, {1100, 700}}},
      {"no work area known, a last size", {0, 0}, WindowSize{2000, 1200}, {{2000, 1200}, {1100, 700}}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_window(wanted, least, c.work_area, c.last), c.fit) << c.what;
}

}  // namespace
}  // namespace zorv::webshell
