// The program's commands, each with the arguments the C++ command table reads (name and kind) and the
// answer it sends. A unit test holds the argument map to the table, which `zorv-invoke --commands` prints.
import type { CommandAnswers } from "./command_answers";

/**
 * How the program reads an argument: text, optional text (absent or null), lists, a flag, numbers, and
 * bytes: a file or blob sent as the call's binary body, as it is.
 */
export type ArgKind = "text" | "optText" | "textList" | "path" | "pathList" | "flag" | "u32" | "u64" | "f64" | "bytes";

export const COMMAND_ARGS = {
  applog: { line: "text" },
  rtx_status: {},
  power_boost: {},
  gpu_mem: {},
  set_rendering: { on: "flag" },
  data_folder: {},
  engine_start: { profile: "optText" },
  engine_stop: {},
  engine_status: {},
  shared_model_paths: {},
  engine_health: {},
  native_health: {},
  engine_log_tail: { lines: "u64" },
  engine_get: { path: "text" },
  engine_post: { path: "text", json: "text" },
  engine_upload: { name: "text", data: "bytes" },
  native_get: { path: "text" },
  native_post: { path: "text", json: "text" },
  native_start: {},
  native_stop: {},
  ws_start: { clientId: "text" },
  write_engine_packs: { json: "text" },
  paths: {},
  open_output_folder: {},
  delete_output: { path: "path" },
  output_file: { path: "path", madeSince: "optText" },
  output_mark: {},
  reveal: { path: "path" },
  write_sidecar: { path: "path", json: "text" },
  read_sidecar: { path: "path" },
  library: {},
  sound_files: {},
  thumb: { path: "path" },
  thumb_made: { path: "path" },
  screen_picture: { path: "path" },
  save_live_frame: { filename: "path", subfolder: "path" },
  discard_live_frame: { filename: "path", subfolder: "path" },
  list_workflows: { folders: "pathList" },
  read_workflow: { name: "path" },
  read_workflow_rel: { rel: "path" },
  read_presets: {},
  editor_pick: { save: "flag", filter: "text", name: "path" },
  editor_probe: { path: "path" },
  export_video: { path: "path", codec: "text", fps: "u32", height: "u32", quality: "text" },
  export_encoders: {},
  editor_read_text: { path: "path" },
  editor_write_text: { path: "path", text: "text" },
  editor_autosave_get: {},
  editor_autosave_put: { text: "text" },
  editor_autosave_keep: {},
  editor_export: { filter: "text", args: "pathList", seconds: "f64", codec: "text", quality: "text", cpu: "flag" },
  editor_export_cancel: {},
  concat_videos: { paths: "pathList", name: "path" },
  setup_state: {},
  root_check: {},
  set_root: { path: "path" },
  caption_model_ready: {},
  scan_models: {},
  setup_runtime: { manifestUrl: "text" },
  setup_ffmpeg: {},
  setup_model: { url: "text", rel: "path", sha256: "optText", token: "optText", bytes: "u64" },
  cloud_key: { key: "text" },
  cloud_video_key: { key: "text" },
  cloud_generate: { prompt: "text", size: "text", project: "path" },
  cloud_generate_video: {
    prompt: "text",
    seconds: "u32",
    model: "text",
    resolution: "text",
    project: "path",
    image: "optText",
  },
  service_request: { base: "text", path: "text", method: "text", body: "optText", token: "optText" },
  account_secret_store: { token: "text" },
  account_secret_read: {},
} as const satisfies Record<string, Record<string, ArgKind>>;

export type CommandName = keyof typeof COMMAND_ARGS;

interface KindValues {
  text: string;
  optText: string | null | undefined;
  textList: readonly string[];
  path: string;
  pathList: readonly string[];
  flag: boolean;
  u32: number;
  u64: number;
  f64: number;
  bytes: Blob;
}

type Spec<N extends CommandName> = (typeof COMMAND_ARGS)[N];
type OptionalKey<S> = { [K in keyof S]: S[K] extends "optText" ? K : never }[keyof S];
type ValueOf<S, K extends keyof S> = S[K] extends ArgKind ? KindValues[S[K]] : never;

/** The names of the arguments a call of `N` cannot leave out. */
export type RequiredArgs<N extends CommandName> = N extends CommandName
  ? Exclude<keyof Spec<N>, OptionalKey<Spec<N>>>
  : never;

/** The arguments a call of `N` carries; optional text may be left out, a command without any takes `{}`. */
export type CommandArgs<N extends CommandName> = N extends CommandName
  ? [keyof Spec<N>] extends [never]
    ? Record<string, never>
    : { [K in RequiredArgs<N>]: ValueOf<Spec<N>, K> } & { [K in OptionalKey<Spec<N>>]?: ValueOf<Spec<N>, K> }
  : never;

/** What a call of `N` resolves with. */
export type CommandAnswer<N extends CommandName> = CommandAnswers[N];
