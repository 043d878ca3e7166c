/*
 * Connects the page's commands to the media functions: handlers take named arguments from the
 * invocation, call one function or a short chain, and answer JSON or the failure. The autosave
 * handlers resolve the folder first and stop if it is unknown. The editor export works in two
 * steps, choosing encoder arguments and then running ffmpeg with them spliced into the page's
 * list, while its cancel arrives as a separate command.
 */
#include "commands/command_handlers.hpp"
#include "core/elastic_pool.hpp"
#include "core/text.hpp"
#include "media/answers.hpp"
#include "media/editor_autosave.hpp"
#include "media/editor_export.hpp"
#include "media/editor_files.hpp"
#include "media/export_codecs.hpp"
#include "media/file_dialog.hpp"
#include "media/probe.hpp"
#include "media/storyboard_join.hpp"
#include "media/video_export.hpp"
#include "shell/app_state.hpp"
#include "shell/locators.hpp"

namespace zorv {

// Answers an array even when a single path was chosen.
Answer cmd_editor_pick(Invocation& inv) {
  auto chosen = pick_files(inv.app, inv.args.flag("save"), inv.args.text("filter"), inv.args.text("name"));
  if (!chosen) return chosen.failure();
  Json paths = Json::array();
  for (const auto& path : *chosen) paths.push_back(path_for_page(path));
  return paths;
}

Answer cmd_editor_probe(Invocation& inv) { return value_or_failure(probe_media(inv.app, inv.args.text("path"))); }

Answer cmd_export_video(Invocation& inv) {
  // Named so that it lives until the answer is built; an unnamed temporary would end at its
  // semicolon, before the export ran.
  const ExportRunning running;
  return value_or_failure(export_video({inv.args.text("path"), inv.args.text("codec"), inv.args.u32("fps"),
                                        inv.args.u32("height"), inv.args.text("quality")}));
}

// The export codecs both pages offer, each with the encoder it runs here.
Answer cmd_export_encoders(Invocation&) {
  Json answer = Json::array();
  const auto encoders = export_encoders();
  const auto codecs = export_codecs();
  // Encoders and codecs are paired by index, so export_encoders() must answer one entry per codec,
  // in the table's order.
  for (size_t i = 0; i < codecs.size(); ++i)
    answer.push_back({{"codec", codecs[i].id},
                      {"label", codecs[i].label},
                      {"nvenc", codecs[i].nvenc},
                      {"encoder", encoders[i]},
                      {"container", codecs[i].container}});
  return answer;
}

Answer cmd_editor_read_text(Invocation& inv) { return value_or_failure(read_editor_text(inv.args.text("path"))); }

Answer cmd_editor_write_text(Invocation& inv) {
  return null_or_failure(write_editor_text(inv.args.text("path"), inv.args.text("text")));
}

// This get changes the disk: the text is handed out once, and a second call before a put or keep
// finds the restoring name and answers "kept" and "reason" instead.
Answer cmd_editor_autosave_get(Invocation&) {
  auto folder = autosave_folder();
  if (!folder) return folder.failure();
  auto taken = take_autosave(*folder);
  if (!taken) return taken.failure();
  // Moves each string out, so `taken` must not be read afterwards. An absent value becomes null,
  // and with no autosave at all the three keys are all null.
  const auto or_null = [](std::optional<std::string>& v) { return v ? Json(std::move(*v)) : Json(nullptr); };
  return Json{{"text", or_null(taken->text)}, {"kept", or_null(taken->kept)}, {"reason", or_null(taken->reason)}};
}

Answer cmd_editor_autosave_put(Invocation& inv) {
  auto folder = autosave_folder();
  if (!folder) return folder.failure();
  return null_or_failure(write_autosave(*folder, inv.args.text("text")));
}

Answer cmd_editor_autosave_keep(Invocation&) {
  auto folder = autosave_folder();
  if (!folder) return folder.failure();
  return value_or_failure(keep_autosave(*folder));
}

// The filter graph names the grade's LUT files by their paths, as the page holds them.
// The page's arguments end with the output; the codec's encoder arguments go before it.
Answer cmd_editor_export(Invocation& inv) {
  // Held from before the encoder test until ffmpeg's run has been answered.
  const ExportRunning running;
  // Whether the NVIDIA encoder runs is a short test encode, the first time it is asked.
  auto encoder = run_blocking([&] {
    return editor_encoder_args(inv.args.text("codec"), inv.args.text("quality"), inv.args.flag("cpu"), ffmpeg_path());
  });
  if (!encoder) return encoder.failure();
  auto args = inv.args.text_list("args");
  // With args {"-i", "a.mp4", "out.mp4"} and an encoder list starting "-c:v", "libx264", the
  // result is "-i a.mp4 -c:v libx264 ... out.mp4". An empty list has no last element to insert
  // before, so it goes on unchanged and editor_export answers for it.
  if (!args.empty()) args.insert(args.end() - 1, encoder->begin(), encoder->end());
  return value_or_failure(
      editor_export(inv.app, path_from_page(inv.args.text("filter")), args, inv.args.f64("seconds")));
}

// Answers null whether or not an export was running; the outcome of a cancelled run comes back
// through the export command's own answer.
Answer cmd_editor_export_cancel(Invocation&) {
  cancel_editor_export();
  return Json(nullptr);
}

Answer cmd_concat_videos(Invocation& inv) {
  return value_or_failure(concat_videos(inv.args.text_list("paths"), inv.args.text("name")));
}

}  // namespace zorv
