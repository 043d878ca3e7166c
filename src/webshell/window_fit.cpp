/*
 * Caps the minimum at the work area before clamping, since std::clamp needs its lower bound no
 * higher than its upper: on an area 700 wide, a least width of 800 and a wanted 1200 both become
 * 700.
 */
#include "webshell/window_fit.hpp"

#include <algorithm>
#include <limits>

namespace zorv::webshell {

WindowFit fit_window(WindowSize wanted, WindowSize least, WindowSize work_area, std::optional<WindowSize> last) {
  constexpr int kAny = std::numeric_limits<int>::max();
  const bool known = work_area.width > 0 && work_area.height > 0;
  const WindowSize room = known ? work_area : WindowSize{kAny, kAny};
  const WindowSize minimum{std::min(least.width, room.width), std::min(least.height, room.height)};
  const WindowSize from = last.value_or(wanted);
  return {{std::clamp(from.width, minimum.width, room.width), std::clamp(from.height, minimum.height, room.height)},
          minimum};
}

}  // namespace zorv::webshell
