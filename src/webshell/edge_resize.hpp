#pragma once
// A window without a system frame is still resized by its edges: a thin band along the border of
// the web view starts the window manager's resize instead of reaching the page.
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace zorv::webshell {

enum class WindowEdge { None, North, South, East, West, NorthWest, NorthEast, SouthWest, SouthEast };

inline constexpr int kEdgeBand = 5;      // pixels along each side that resize
inline constexpr int kCornerReach = 16;  // how far along a side a corner's grip reaches

/** Which edge a point of a `width` x `height` view lies on. */
WindowEdge edge_at(double x, double y, int width, int height);

/** Main thread: lets the user resize `window` from the edges of `view`, which fills it. */
void resize_by_edges(GtkWindow* window, GtkWidget* view);

}  // namespace zorv::webshell
