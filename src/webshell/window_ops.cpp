#include "webshell/window_ops.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "core/text.hpp"

namespace zorv::webshell {

WindowOps::WindowOps(GtkWindow* window, GtkWidget* view) : window_(window) {
  gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), this);
}

// The move starts only once the pointer moves with the button held: starting it on the press
// itself would swallow the second click of a double click (which toggles maximise).
int WindowOps::on_motion(GtkWidget*, void* event, void* self) {
  auto& ops = *static_cast<WindowOps*>(self);
  auto* motion = static_cast<GdkEventMotion*>(event);
  if (ops.drag_pending_ && (motion->state & GDK_BUTTON1_MASK)) {
    ops.drag_pending_ = false;
    gtk_window_begin_move_drag(ops.window_, 1, static_cast<int>(motion->x_root), static_cast<int>(motion->y_root),
                               motion->time);
  }
  return FALSE;
}

int WindowOps::on_release(GtkWidget*, void*, void* self) {
  static_cast<WindowOps*>(self)->drag_pending_ = false;
  return FALSE;
}

void WindowOps::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  // Asked without a user's event (a second start hands over to this studio), the request carries the
  // server's time, so the window manager takes it as fresh rather than as a window stealing focus.
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
  if (own && GDK_IS_X11_WINDOW(own) && gtk_get_current_event_time() == GDK_CURRENT_TIME)
    gtk_window_present_with_time(window_, gdk_x11_get_server_time(own));
  else
    gtk_window_present(window_);
}

void WindowOps::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void WindowOps::focus() { gtk_window_present(window_); }

void WindowOps::unminimize() { gtk_window_deiconify(window_); }
void WindowOps::minimize() { gtk_window_iconify(window_); }

Result<void> WindowOps::perform(std::string_view op) {
  if (op == "minimize") {
    gtk_window_iconify(window_);
  } else if (op == "toggleMaximize") {
    if (gtk_window_is_maximized(window_))
      gtk_window_unmaximize(window_);
    else
      gtk_window_maximize(window_);
  } else if (op == "close") {
    gtk_window_close(window_);  // the same delete request as the window manager's close
  } else if (op == "startDragging") {
    drag_pending_ = true;
  } else if (op == "show") {
    show();
  } else if (op == "hide") {
    hide();
  } else if (op == "setFocus") {
    focus();
  } else if (op == "unminimize") {
    unminimize();
  } else {
    return fail(FailureKind::not_found, op, "Unknown window operation " + shown_text(op));
  }
  return {};
}

}  // namespace zorv::webshell
