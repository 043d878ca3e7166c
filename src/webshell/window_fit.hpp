#pragma once
// The main window's size on the screen it opens on: the configured (or the last) size, never larger
// than the monitor's work area, and a minimum that the work area can hold, so that at a large scale
// the window's own title bar and its edges stay on the screen.
#include <optional>

namespace zorv::webshell {

struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowFit {
  WindowSize size;
  WindowSize minimum;
  bool operator==(const WindowFit&) const = default;
};

/**
 * The size to open at and the smallest the window may be made, all in the screen's logical pixels:
 * `last` (the size it had when it last closed) when there is one, else `wanted`, each kept within the
 * work area and no smaller than the minimum; the minimum is `least` or, on a smaller work area, the
 * work area itself. A work area of no size (none known) leaves the configured sizes.
 */
WindowFit fit_window(WindowSize wanted, WindowSize least, WindowSize work_area, std::optional<WindowSize> last);

}  // namespace zorv::webshell
