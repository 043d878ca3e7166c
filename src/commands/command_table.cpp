/*
 * Holds the table that ties a command name to its worker, its arguments and its handler, and
 * answers lookups in it. invoke_handler finds a row through find_command, picks a worker from its
 * Runs value, and run_command reads the arguments by its specs before calling the handler. Both
 * the table and its name index are built on first use and never changed afterwards, so rows can be
 * handed out as plain pointers and read from several threads without a lock.
 */
#include "commands/command_table.hpp"

#include <unordered_map>

#include "commands/command_handlers.hpp"

namespace zorv {
namespace {

using K = ArgKind;
using R = Runs;

// A new command needs a row here, a declaration in command_handlers.hpp and a definition. The keys
// and kinds must match what the handler reads: a key missing from the row, or read as another
// type, throws when the handler asks for it. Text that will be used as a file path should be a
// Path or PathList, since only those kinds are decoded from the page's form and checked for NUL
// bytes.
const std::vector<Command>& table() {
  // Each row gives name, worker, arguments and handler in the member order of Command. The order
  // of the arguments decides which error the page sees: export_video called with both a bad path
  // and a bad fps reports the path, because it is read first. A Serial row holds back the Serial
  // calls behind it until its handler returns, so lengthy work belongs in one of the other modes.
  static const std::vector<Command> commands = {
      {"applog", R::Serial, {{"line", K::Text}}, cmd_applog},
      {"rtx_status", R::Serial, {}, cmd_rtx_status},
      {"power_boost", R::Serial, {}, cmd_power_boost},
      {"gpu_mem", R::Serial, {}, cmd_gpu_mem},
      {"set_rendering", R::Serial, {{"on", K::Flag}}, cmd_set_rendering},
      {"data_folder", R::Serial, {}, cmd_data_folder},
      {"engine_start", R::Serial, {{"profile", K::OptText}}, cmd_engine_start},
      {"engine_stop", R::Serial, {}, cmd_engine_stop},
      {"engine_status", R::Serial, {}, cmd_engine_status},
      {"shared_model_paths", R::Serial, {}, cmd_shared_model_paths},
      {"engine_health", R::Serial, {}, cmd_engine_health},
      {"engine_log_tail", R::Serial, {{"lines", K::U64}}, cmd_engine_log_tail},
      {"engine_get", R::Task, {{"path", K::Text}}, cmd_engine_get},
      {"engine_post", R::Task, {{"path", K::Text}, {"json", K::Text}}, cmd_engine_post},
      {"engine_upload", R::Task, {{"name", K::Text}, {"data", K::Bytes}}, cmd_engine_upload},
      {"native_get", R::Task, {{"path", K::Text}}, cmd_native_get},
      {"native_post", R::Task, {{"path", K::Text}, {"json", K::Text}}, cmd_native_post},
      {"native_start", R::Serial, {}, cmd_native_start},
      {"native_stop", R::Serial, {}, cmd_native_stop},
      {"native_health", R::Serial, {}, cmd_native_health},
      {"ws_start", R::Serial, {{"clientId", K::Text}}, cmd_ws_start},
      {"write_engine_packs", R::Serial, {{"json", K::Text}}, cmd_write_engine_packs},
      {"paths", R::Serial, {}, cmd_paths},
      {"open_output_folder", R::Serial, {}, cmd_open_output_folder},
      {"delete_output", R::Serial, {{"path", K::Path}}, cmd_delete_output},
      {"output_file", R::Serial, {{"path", K::Path}, {"madeSince", K::OptText}}, cmd_output_file},
      {"output_mark", R::Serial, {}, cmd_output_mark},
      {"reveal", R::Serial, {{"path", K::Path}}, cmd_reveal},
      {"write_sidecar", R::Serial, {{"path", K::Path}, {"json", K::Text}}, cmd_write_sidecar},
      {"read_sidecar", R::Serial, {{"path", K::Path}}, cmd_read_sidecar},
      {"library", R::SerialStart, {}, cmd_library},
      {"sound_files", R::SerialStart, {}, cmd_sound_files},
      {"thumb", R::TaskPool, {{"path", K::Path}}, cmd_thumb},
      {"thumb_made", R::TaskPool, {{"path", K::Path}}, cmd_thumb_made},
      {"screen_picture", R::TaskPool, {{"path", K::Path}}, cmd_screen_picture},
      {"save_live_frame", R::Serial, {{"filename", K::Path}, {"subfolder", K::Path}}, cmd_save_live_frame},
      {"discard_live_frame", R::Serial, {{"filename", K::Path}, {"subfolder", K::Path}}, cmd_discard_live_frame},
      {"list_workflows", R::Serial, {{"folders", K::PathList}}, cmd_list_workflows},
      {"read_workflow", R::Serial, {{"name", K::Path}}, cmd_read_workflow},
      {"read_workflow_rel", R::Serial, {{"rel", K::Path}}, cmd_read_workflow_rel},
      {"read_presets", R::Serial, {}, cmd_read_presets},
      {"editor_pick", R::TaskPool, {{"save", K::Flag}, {"filter", K::Text}, {"name", K::Path}}, cmd_editor_pick},
      {"editor_probe", R::TaskPool, {{"path", K::Path}}, cmd_editor_probe},
      {"export_video",
       R::TaskPool,
       {{"path", K::Path}, {"codec", K::Text}, {"fps", K::U32}, {"height", K::U32}, {"quality", K::Text}},
       cmd_export_video},
      {"export_encoders", R::TaskPool, {}, cmd_export_encoders},
      {"editor_read_text", R::Serial, {{"path", K::Path}}, cmd_editor_read_text},
      {"editor_write_text", R::Serial, {{"path", K::Path}, {"text", K::Text}}, cmd_editor_write_text},
      {"editor_autosave_get", R::Serial, {}, cmd_editor_autosave_get},
      {"editor_autosave_put", R::Serial, {{"text", K::Text}}, cmd_editor_autosave_put},
      {"editor_autosave_keep", R::Serial, {}, cmd_editor_autosave_keep},
      {"editor_export",
       R::TaskPool,
       {{"filter", K::Text},
        {"args", K::PathList},
        {"seconds", K::F64},
        {"codec", K::Text},
        {"quality", K::Text},
        {"cpu", K::Flag}},
       cmd_editor_export},
      {"editor_export_cancel", R::Serial, {}, cmd_editor_export_cancel},
      {"concat_videos", R::TaskPool, {{"paths", K::PathList}, {"name", K::Path}}, cmd_concat_videos},
      {"setup_state", R::Serial, {}, cmd_setup_state},
      {"root_check", R::Serial, {}, cmd_root_check},
      {"set_root", R::Serial, {{"path", K::Path}}, cmd_set_root},
      {"caption_model_ready", R::Serial, {}, cmd_caption_model_ready},
      {"scan_models", R::TaskPool, {}, cmd_scan_models},
      {"setup_runtime", R::Task, {{"manifestUrl", K::Text}}, cmd_setup_runtime},
      {"setup_ffmpeg", R::Task, {}, cmd_setup_ffmpeg},
      {"setup_model",
       R::Task,
       {{"url", K::Text}, {"rel", K::Path}, {"sha256", K::OptText}, {"token", K::OptText}, {"bytes", K::U64}},
       cmd_setup_model},
      {"cloud_key", R::Serial, {{"key", K::Text}}, cmd_cloud_key},
      {"cloud_video_key", R::Serial, {{"key", K::Text}}, cmd_cloud_video_key},
      {"cloud_generate", R::Task, {{"prompt", K::Text}, {"size", K::Text}, {"project", K::Path}}, cmd_cloud_generate},
      {"cloud_generate_video",
       R::TaskPool,
       {{"prompt", K::Text},
        {"seconds", K::U32},
        {"model", K::Text},
        {"resolution", K::Text},
        {"project", K::Path},
        {"image", K::OptText}},
       cmd_cloud_generate_video},
      {"service_request",
       R::Task,
       {{"base", K::Text}, {"path", K::Text}, {"method", K::Text}, {"body", K::OptText}, {"token", K::OptText}},
       cmd_service_request},
      {"account_secret_store", R::TaskPool, {{"token", K::Text}}, cmd_account_secret_store},
      {"account_secret_read", R::TaskPool, {}, cmd_account_secret_read},
  };
  // The reference stays valid until the program ends, and C++ builds the static only once even
  // when two threads make the first call together.
  return commands;
}

// Built once from the table: a lookup hashes the name whatever its length.
const std::unordered_map<std::string_view, const Command*>& by_name() {
  // Calling table() in here means the table is finished before the index and destroyed after it,
  // so the stored pointers do not outlive their rows.
  static const auto index = [] {
    std::unordered_map<std::string_view, const Command*> names;
    // The keys are views of the rows' names and the values are addresses inside the vector, which
    // works because the vector is const and never reallocates. emplace keeps the first entry, so a
    // second row with the same name would still be listed by command_names but never be found by
    // name.
    for (const auto& c : table()) names.emplace(c.name, &c);
    return names;
  }();
  return index;
}

}  // namespace

// The span looks at the static vector without copying it, so callers may keep it, or pointers to
// its rows, for the rest of the run.
std::span<const Command> command_table() { return table(); }

std::vector<std::string> command_names() {
  // The names are copied into strings of their own, so the caller may sort or change the list
  // without touching the table.
  std::vector<std::string> names;
  for (const auto& command : command_table()) names.emplace_back(command.name);
  return names;
}

const Command* find_command(std::string_view name) {
  const auto found = by_name().find(name);
  // Null is the normal answer for an unknown name; invoke_handler turns it into false. The match
  // is case-sensitive, so "Thumb" does not find thumb.
  return found == by_name().end() ? nullptr : found->second;
}

}  // namespace zorv
