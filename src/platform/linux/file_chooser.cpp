/*
 * Shows one native GTK open or save dialog, waits for the user's answer and returns the chosen
 * paths. The request decides the kind of dialog first; its filters are added next, and only then
 * does the dialog run. A dismissed dialog gives an empty list and not a failure, so callers must
 * treat "nothing chosen" as a normal result.
 */
#include "platform/file_chooser.hpp"

#include <gtk/gtk.h>

namespace zorv::platform {

Result<std::vector<std::string>> run_file_chooser(const FileChooserRequest& request) {
  // GTK opens its display in gtk_init; without one (a test tool, no window) no dialog can show.
  if (!gdk_display_get_default()) return fail(FailureKind::unsupported, "", "File dialogs need the program's window");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.save ? "Save file" : "Open files", nullptr,
                                  request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  request.save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  } else {
    gtk_file_chooser_set_select_multiple(chooser, TRUE);
  }
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label.c_str());
    for (const auto& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
  }
  std::vector<std::string> chosen;
  // The call blocks in a main loop of its own until the user answers. Cancelling or closing the
  // window gives another response and leaves the list empty.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n; n = n->next) chosen.emplace_back(static_cast<char*>(n->data));
    // The list and its strings belong to the caller; the paths were copied into `chosen` above, so
    // both can go.
    g_slist_free_full(names, g_free);
  }
  g_object_unref(dialog);
  return chosen;
}

}  // namespace zorv::platform
