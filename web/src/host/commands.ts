// The names of the program's commands. The C++ command table is checked against this list by the tests.
export const COMMAND_NAMES = [
  "applog",
  "rtx_status",
  "power_boost",
  "gpu_mem",
  "set_rendering",
  "engine_start",
  "engine_stop",
  "engine_status",
  "shared_model_paths",
  "engine_health",
  "engine_log_tail",
  "engine_get",
  "engine_post",
  "engine_upload",
  "native_get",
  "native_post",
  "native_start",
  "native_stop",
  "ws_start",
  "write_engine_packs",
  "paths",
  "open_output_folder",
  "delete_output",
  "reveal",
  "write_sidecar",
  "read_sidecar",
  "library",
  "thumb",
  "save_live_frame",
  "discard_live_frame",
  "list_workflows",
  "read_workflow",
  "read_workflow_rel",
  "read_presets",
  "editor_pick",
  "editor_probe",
  "export_video",
  "export_encoders",
  "editor_read_text",
  "editor_write_text",
  "editor_export",
  "editor_export_cancel",
  "concat_videos",
  "setup_state",
  "root_check",
  "set_root",
  "caption_model_ready",
  "scan_models",
  "setup_runtime",
  "setup_ffmpeg",
  "setup_model",
  "cloud_key",
  "cloud_video_key",
  "cloud_generate",
  "cloud_generate_video",
  "service_request",
  "account_secret_store",
  "account_secret_read",
] as const;

export type CommandName = (typeof COMMAND_NAMES)[number];

/** `{status, body}`: what every engine proxy command answers, also for error statuses. */
export interface HttpReply {
  status: number;
  body: string;
}

/** A result file in the engine's output (or, for ComfyUI, temp) folder. */
export interface OutputItem {
  filename: string;
  subfolder: string;
  type: string;
}
