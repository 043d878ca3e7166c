#include "app/tray.hpp"

#include <gtk/gtk.h>

namespace zorv {
namespace {

// GtkStatusIcon is deprecated, but it is the one tray API that still delivers a left click on
// XEmbed trays (AppIndicator has none); the warnings are silenced where it is used.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer shell) {
  // The press and the release of a left click each bring the window back.
  if (event->button == GDK_BUTTON_PRIMARY) show_from_tray(*static_cast<webshell::Shell*>(shell));
  return FALSE;
}

void on_popup(GtkStatusIcon* icon, guint button, guint activate_time, gpointer menu) {
  gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, activate_time);
}

void on_show(GtkMenuItem*, gpointer shell) { show_from_tray(*static_cast<webshell::Shell*>(shell)); }

void on_quit(GtkMenuItem*, gpointer shell) { static_cast<webshell::Shell*>(shell)->exit(0); }

GtkStatusIcon* tray_icon = nullptr;  // main thread only

}  // namespace

bool tray_icon_embedded() { return tray_icon && gtk_status_icon_is_embedded(tray_icon); }

void show_from_tray(webshell::Shell& shell) {
  if (!shell.main_window()) return;
  shell.show_main_window();
  shell.unminimize_main_window();
  shell.focus_main_window();
}

Result<void> create_tray(webshell::Shell& shell) {
  GdkPixbuf* icon = shell.icon();
  if (!icon) return fail(FailureKind::not_found, "", "The application configuration has no default window icon");
  GtkWidget* show = gtk_menu_item_new_with_label("Show Zorv.Ai");
  GtkWidget* quit = gtk_menu_item_new_with_label("Quit");
  GtkWidget* menu = gtk_menu_new();
  if (!show || !quit || !menu) return fail(FailureKind::unsupported, "", "Cannot create the tray menu");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
  gtk_widget_show_all(menu);
  g_signal_connect(show, "activate", G_CALLBACK(on_show), &shell);
  g_signal_connect(quit, "activate", G_CALLBACK(on_quit), &shell);

  GtkStatusIcon* tray = gtk_status_icon_new_from_pixbuf(icon);
  if (!tray) return fail(FailureKind::unsupported, "", "Cannot create the tray icon");
  gtk_status_icon_set_tooltip_text(tray, "Zorv.Ai by Quillon House");
  gtk_status_icon_set_title(tray, "Zorv.Ai");
  g_signal_connect(tray, "button-press-event", G_CALLBACK(on_button), &shell);
  g_signal_connect(tray, "button-release-event", G_CALLBACK(on_button), &shell);
  g_signal_connect(tray, "popup-menu", G_CALLBACK(on_popup), g_object_ref_sink(menu));
  // Shown by the desktop's system tray when it has one; without a tray the icon stays unembedded and
  // nothing of it appears.
  gtk_status_icon_set_visible(tray, TRUE);
  tray_icon = tray;
  return {};  // the icon and its menu are kept for the rest of the process
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace zorv
