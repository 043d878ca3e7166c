// What each program command answers, in the shapes the C++ side writes them.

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

export interface RtxStatus {
  gpu: string;
  driver: string;
  clocks: string;
  dlss_runtime: boolean;
  nvenc: boolean;
  on_battery: boolean;
  power_plan: string;
  high_performance: boolean;
}

/** A codec of the program's export table, with the encoder it runs here (its NVIDIA one, or the CPU's). */
export interface ExportCodecRow {
  codec: string;
  label: string;
  /** The NVIDIA encoder; empty for a codec encoded on the CPU only. */
  nvenc: string;
  encoder: string;
  container: string;
}

/** Video memory in MiB. */
export interface GpuMem {
  used_mb: number;
  total_mb: number;
  free_mb: number;
}

export interface EngineHealth {
  up: boolean;
  child_alive: boolean;
  exit_code: number | null;
  reason: string;
}

/** The engine's folders: its root, its ComfyUI folder and where renders land. */
export interface AppPaths {
  root: string;
  comfy: string;
  output: string;
}

export interface LibraryEntry {
  name: string;
  /** Relative to the output folder with "/" separators; empty at its top. */
  subfolder: string;
  modified: number;
  size: number;
}

export interface WorkflowEntry {
  folder: string;
  name: string;
  rel: string;
}

export interface SetupState {
  data: string;
  runtime: boolean;
  models: string;
  /** This start removed what an interrupted set-up had left. */
  interrupted: boolean;
}

export interface RootCheck {
  found: boolean;
  root: string;
  python: boolean;
  python_home: string;
}

/** A model file smaller than its expected size (`expected` 0 when unknown). */
export interface IncompleteModel {
  name: string;
  rel: string;
  size: number;
  expected: number;
}

export interface CommandAnswers {
  applog: null;
  rtx_status: RtxStatus;
  power_boost: string;
  gpu_mem: GpuMem | null;
  set_rendering: null;
  /** The data folder, and whether it cannot be written (nothing kept after the studio closes). */
  data_folder: { folder: string | null; read_only: boolean; cannot_make: boolean };
  engine_start: boolean;
  engine_stop: null;
  engine_status: boolean;
  shared_model_paths: string;
  engine_health: EngineHealth;
  native_health: EngineHealth;
  engine_log_tail: string;
  engine_get: HttpReply;
  engine_post: HttpReply;
  engine_upload: HttpReply;
  native_get: HttpReply;
  native_post: HttpReply;
  native_start: boolean;
  native_stop: null;
  ws_start: null;
  write_engine_packs: null;
  paths: AppPaths;
  open_output_folder: null;
  delete_output: null;
  /** The file's full path under the output folder. */
  output_file: string;
  output_mark: string;
  reveal: null;
  write_sidecar: null;
  /** The sidecar's text, or null when the render has none. */
  read_sidecar: string | null;
  library: LibraryEntry[];
  sound_files: LibraryEntry[];
  /** The thumbnail's path. */
  thumb: string;
  /** The thumbnail's path when it needs no making, else "". */
  thumb_made: string;
  /** The path the lightbox shows: the picture itself, or a screen-size copy of one too large to show whole. */
  screen_picture: string;
  save_live_frame: OutputItem;
  discard_live_frame: null;
  list_workflows: WorkflowEntry[];
  read_workflow: string;
  read_workflow_rel: string;
  read_presets: string;
  /** The chosen paths; empty when the dialog was cancelled. */
  editor_pick: string[];
  /** ffprobe's JSON document. */
  editor_probe: string;
  export_video: string;
  /** Per Deliver codec, the video encoder an export runs here. */
  export_encoders: ExportCodecRow[];
  editor_read_text: string;
  editor_write_text: null;
  /** The autosave to restore, or where one that will not be restored was set aside and why. */
  editor_autosave_get: { text: string | null; kept: string | null; reason: string | null };
  editor_autosave_put: null;
  /** Where the autosave being restored was set aside. */
  editor_autosave_keep: string;
  editor_export: string;
  editor_export_cancel: null;
  concat_videos: string;
  setup_state: SetupState;
  root_check: RootCheck;
  set_root: string;
  caption_model_ready: boolean;
  scan_models: IncompleteModel[];
  setup_runtime: string;
  setup_ffmpeg: string;
  setup_model: string;
  cloud_key: boolean;
  cloud_video_key: boolean;
  cloud_generate: OutputItem;
  cloud_generate_video: OutputItem;
  service_request: HttpReply;
  account_secret_store: true;
  /** The stored token, or null when none is stored. */
  account_secret_read: string | null;
}
