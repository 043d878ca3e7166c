#pragma once
// The window operations the page may ask for (its title bar, drag region and notices).
#include <string_view>

#include "core/result.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace zorv::webshell {

class WindowOps {
 public:
  /** `view` is the widget whose pointer motion starts a pending drag. */
  WindowOps(GtkWindow* window, GtkWidget* view);

  /** Main thread. `op` is one of kWindowOps; "close" goes through the window's close request. */
  Result<void> perform(std::string_view op);

  void show();
  void hide();
  void focus();
  void unminimize();
  void minimize();

 private:
  static int on_motion(GtkWidget*, void* event, void* self);
  static int on_release(GtkWidget*, void* event, void* self);

  GtkWindow* window_;
  bool drag_pending_ = false;
};

}  // namespace zorv::webshell
