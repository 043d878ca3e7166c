/*
 * Declares the functions that the command table stores as plain pointers, which is why they share
 * the one signature that Handler names. run_command calls a handler only after read_args has read
 * the arguments in its table row, so a body takes them from Invocation::args by key. The returned
 * Answer goes to the page, and an exception becomes a failure there. The row's Runs value decides
 * which worker runs the body and what may run beside it, so check it before a handler touches
 * shared state.
 */
#pragma once
// One handler per command, defined beside the body it calls (see the table for its arguments).
#include "commands/command_table.hpp"

namespace zorv {

// Application shell (src/shell/shell_commands.cpp)
Answer cmd_applog(Invocation&);
Answer cmd_rtx_status(Invocation&);
Answer cmd_power_boost(Invocation&);
Answer cmd_gpu_mem(Invocation&);
Answer cmd_set_rendering(Invocation&);
Answer cmd_data_folder(Invocation&);

// ComfyUI engine (src/engine/comfy_commands.cpp)
Answer cmd_engine_start(Invocation&);
Answer cmd_engine_stop(Invocation&);
Answer cmd_engine_status(Invocation&);
Answer cmd_shared_model_paths(Invocation&);
Answer cmd_engine_health(Invocation&);
Answer cmd_engine_log_tail(Invocation&);
Answer cmd_ws_start(Invocation&);
Answer cmd_write_engine_packs(Invocation&);

// Engine HTTP proxy (src/engine/proxy_commands.cpp)
Answer cmd_engine_get(Invocation&);
Answer cmd_engine_post(Invocation&);
// The one handler whose row declares a Bytes argument; a binary body sent to another command is
// refused before its handler runs.
Answer cmd_engine_upload(Invocation&);
Answer cmd_native_get(Invocation&);
Answer cmd_native_post(Invocation&);

// Standalone engine (src/engine/native_commands.cpp)
Answer cmd_native_start(Invocation&);
Answer cmd_native_health(Invocation&);
Answer cmd_native_stop(Invocation&);

// Outputs, library, workflows and presets (src/media/library_commands.cpp)
Answer cmd_paths(Invocation&);
Answer cmd_open_output_folder(Invocation&);
Answer cmd_delete_output(Invocation&);
Answer cmd_output_file(Invocation&);
Answer cmd_output_mark(Invocation&);
Answer cmd_reveal(Invocation&);
Answer cmd_write_sidecar(Invocation&);
Answer cmd_read_sidecar(Invocation&);
// This and cmd_sound_files are started in call order but run on the blocking pool, so later Serial
// commands may overlap them.
Answer cmd_library(Invocation&);
Answer cmd_sound_files(Invocation&);
Answer cmd_thumb(Invocation&);
Answer cmd_thumb_made(Invocation&);
Answer cmd_screen_picture(Invocation&);
Answer cmd_save_live_frame(Invocation&);
Answer cmd_discard_live_frame(Invocation&);
Answer cmd_list_workflows(Invocation&);
Answer cmd_read_workflow(Invocation&);
Answer cmd_read_workflow_rel(Invocation&);
Answer cmd_read_presets(Invocation&);

// Media tools (src/media/editor_commands.cpp)
Answer cmd_editor_pick(Invocation&);
Answer cmd_editor_probe(Invocation&);
Answer cmd_export_video(Invocation&);
Answer cmd_export_encoders(Invocation&);
Answer cmd_editor_read_text(Invocation&);
Answer cmd_editor_write_text(Invocation&);
Answer cmd_editor_autosave_get(Invocation&);
Answer cmd_editor_autosave_put(Invocation&);
Answer cmd_editor_autosave_keep(Invocation&);
Answer cmd_editor_export(Invocation&);
// Runs on the serial worker while cmd_editor_export runs on the task pool, so a cancel need not
// wait for the export to end.
Answer cmd_editor_export_cancel(Invocation&);
Answer cmd_concat_videos(Invocation&);

// Setup and models (src/setup/setup_commands.cpp)
Answer cmd_setup_state(Invocation&);
Answer cmd_root_check(Invocation&);
Answer cmd_set_root(Invocation&);
Answer cmd_caption_model_ready(Invocation&);
Answer cmd_scan_models(Invocation&);
Answer cmd_setup_runtime(Invocation&);
Answer cmd_setup_ffmpeg(Invocation&);
Answer cmd_setup_model(Invocation&);

// Cloud generation (src/cloud/cloud_commands.cpp)
Answer cmd_cloud_key(Invocation&);
Answer cmd_cloud_video_key(Invocation&);
Answer cmd_cloud_generate(Invocation&);
Answer cmd_cloud_generate_video(Invocation&);

// Account and update service (src/account/account_commands.cpp)
Answer cmd_service_request(Invocation&);
Answer cmd_account_secret_store(Invocation&);
Answer cmd_account_secret_read(Invocation&);

}  // namespace zorv
