/*
 * Connects the page's library commands to the media functions that do the work. A handler takes
 * its named arguments from the invocation, calls the function and turns the outcome into an
 * Answer: null for work that yields no value, the value itself otherwise, or the failure.
 * Functions that already build an Answer, such as the listings, are passed straight through.
 */
#include "commands/command_handlers.hpp"
#include "media/answers.hpp"
#include "media/app_paths.hpp"
#include "media/library.hpp"
#include "media/live_frames.hpp"
#include "media/output_files.hpp"
#include "media/output_mark.hpp"
#include "media/presets_file.hpp"
#include "media/sidecars.hpp"
#include "media/thumbnails.hpp"
#include "media/workflows.hpp"

namespace zorv {

Answer cmd_paths(Invocation&) { return app_paths(); }
Answer cmd_open_output_folder(Invocation&) { return null_or_failure(open_output_folder()); }
Answer cmd_delete_output(Invocation& inv) { return null_or_failure(delete_output(inv.args.text("path"))); }
Answer cmd_output_file(Invocation& inv) {
  // With "madeSince", a mark as cmd_output_mark hands out, a file from before that mark is
  // refused; without it, an existing output of any age will do.
  const auto& since = inv.args.opt_text("madeSince");
  return value_or_failure(since ? new_output_file_path(inv.args.text("path"), *since)
                                : output_file_path(inv.args.text("path")));
}
Answer cmd_output_mark(Invocation&) { return Json(output_mark()); }
Answer cmd_reveal(Invocation& inv) { return null_or_failure(reveal_path(inv.args.text("path"))); }

Answer cmd_write_sidecar(Invocation& inv) {
  return null_or_failure(write_sidecar(inv.args.text("path"), inv.args.text("json")));
}

Answer cmd_read_sidecar(Invocation& inv) {
  auto text = read_sidecar(inv.args.text("path"));
  if (!text) return text.failure();
  // Two levels are told apart: a failed read was returned above, while a read that succeeded
  // without finding a text is answered as null.
  return *text ? Json(std::move(**text)) : Json(nullptr);
}

Answer cmd_library(Invocation&) { return library_listing(); }
Answer cmd_sound_files(Invocation&) { return sound_listing(); }
Answer cmd_thumb(Invocation& inv) { return value_or_failure(thumbnail_for(inv.args.text("path"))); }
Answer cmd_thumb_made(Invocation& inv) { return value_or_failure(made_thumbnail_for(inv.args.text("path"))); }
Answer cmd_screen_picture(Invocation& inv) { return value_or_failure(screen_picture_for(inv.args.text("path"))); }

Answer cmd_save_live_frame(Invocation& inv) {
  // The answer names the kept copy, not the frame that was passed in, so the page must use the
  // returned filename from here on.
  return save_live_frame(inv.args.text("filename"), inv.args.text("subfolder"));
}

Answer cmd_discard_live_frame(Invocation& inv) {
  return null_or_failure(discard_live_frame(inv.args.text("filename"), inv.args.text("subfolder")));
}

Answer cmd_list_workflows(Invocation& inv) { return list_workflows(inv.args.text_list("folders")); }
Answer cmd_read_workflow(Invocation& inv) { return value_or_failure(read_workflow_named(inv.args.text("name"))); }
Answer cmd_read_workflow_rel(Invocation& inv) { return value_or_failure(read_workflow_rel(inv.args.text("rel"))); }
// The folder comes from the app and not from the page, so this command takes no arguments.
Answer cmd_read_presets(Invocation& inv) { return value_or_failure(read_presets_file(inv.app.resource_dir())); }

}  // namespace zorv
