/*
 * Turns pointer events on a view into window-manager resizes. Motion and press handlers share one
 * heap-allocated state and both classify the pointer through the same hit test, so the cursor
 * shown and the resize started agree. Motion only changes the cursor and lets the event continue
 * to the page, while a left press on an edge is consumed. Windows that cannot be resized at the
 * moment count as having no edges.
 */
#include "webshell/edge_resize.hpp"

#include <gtk/gtk.h>

namespace zorv::webshell {
namespace {

// Owned by the motion handler's closure and merely borrowed by the press handler, so the two must
// be disconnected together.
struct EdgeState {
  GtkWindow* window;
  WindowEdge shown = WindowEdge::None;  // the edge whose cursor is set
};

// Needs a realized window, since the GDK state is read from its GdkWindow; a view receiving events
// implies that.
bool resizable_now(GtkWindow* window) {
  return gtk_window_get_resizable(window) && !gtk_window_is_maximized(window) &&
         !(gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) & GDK_WINDOW_STATE_FULLSCREEN);
}

// None would fall into the default and become south-east, so callers rule it out first.
GdkWindowEdge gdk_edge(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::North:
      return GDK_WINDOW_EDGE_NORTH;
    case WindowEdge::South:
      return GDK_WINDOW_EDGE_SOUTH;
    case WindowEdge::East:
      return GDK_WINDOW_EDGE_EAST;
    case WindowEdge::West:
      return GDK_WINDOW_EDGE_WEST;
    case WindowEdge::NorthWest:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case WindowEdge::NorthEast:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case WindowEdge::SouthWest:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    default:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
}

const char* cursor_name(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::North:
      return "n-resize";
    case WindowEdge::South:
      return "s-resize";
    case WindowEdge::East:
      return "e-resize";
    case WindowEdge::West:
      return "w-resize";
    case WindowEdge::NorthWest:
      return "nw-resize";
    case WindowEdge::NorthEast:
      return "ne-resize";
    case WindowEdge::SouthWest:
      return "sw-resize";
    default:
      return "se-resize";
  }
}

WindowEdge edge_under(GtkWidget* view, GtkWindow* window, double x, double y) {
  if (!resizable_now(window)) return WindowEdge::None;
  return edge_at(x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
  auto& state = *static_cast<EdgeState*>(data);
  const WindowEdge edge = edge_under(view, state.window, event->x, event->y);
  // Motion events come in streams; the cursor is touched only when the edge changes.
  if (edge == state.shown) return FALSE;
  state.shown = edge;
  GdkWindow* target = gtk_widget_get_window(view);
  GdkCursor* cursor =
      edge == WindowEdge::None ? nullptr : gdk_cursor_new_from_name(gdk_window_get_display(target), cursor_name(edge));
  gdk_window_set_cursor(target, cursor);  // leaving the band hands the cursor back to the page
  // The GdkWindow keeps its own reference, so the one from creation is dropped here.
  if (cursor) g_object_unref(cursor);
  return FALSE;
}

gboolean on_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto& state = *static_cast<EdgeState*>(data);
  // A double click also delivers a GDK_2BUTTON_PRESS, which must not start a second drag.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
  const WindowEdge edge = edge_under(view, state.window, event->x, event->y);
  if (edge == WindowEdge::None) return FALSE;
  // The drag takes root-window coordinates, unlike the hit test, which uses view coordinates.
  gtk_window_begin_resize_drag(state.window, gdk_edge(edge), 1, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  return TRUE;  // the press resizes; the page does not see it
}

}  // namespace

// Corners are tested before sides because their areas overlap. In an 800 x 600 view, (10, 3) is
// NorthWest, (20, 3) is North, and (10, 10) is None, as a corner's grip follows the border and is
// no filled square.
WindowEdge edge_at(double x, double y, int width, int height) {
  const bool west = x < kEdgeBand, east = x >= width - kEdgeBand;
  const bool north = y < kEdgeBand, south = y >= height - kEdgeBand;
  const bool near_west = x < kCornerReach, near_east = x >= width - kCornerReach;
  const bool near_north = y < kCornerReach, near_south = y >= height - kCornerReach;
  if ((north && near_west) || (west && near_north)) return WindowEdge::NorthWest;
  if ((north && near_east) || (east && near_north)) return WindowEdge::NorthEast;
  if ((south && near_west) || (west && near_south)) return WindowEdge::SouthWest;
  if ((south && near_east) || (east && near_south)) return WindowEdge::SouthEast;
  if (north) return WindowEdge::North;
  if (south) return WindowEdge::South;
  if (west) return WindowEdge::West;
  if (east) return WindowEdge::East;
  return WindowEdge::None;
}

void resize_by_edges(GtkWindow* window, GtkWidget* view) {
  gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  auto* state = new EdgeState{window};
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), state);
  g_signal_connect_data(
      view, "motion-notify-event", G_CALLBACK(on_motion), state,
      [](gpointer p, GClosure*) { delete static_cast<EdgeState*>(p); }, GConnectFlags(0));
}

}  // namespace zorv::webshell
