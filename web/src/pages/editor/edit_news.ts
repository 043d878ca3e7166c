// The sentences a screen reader hears after an edit by key or button: which clip, and where it is now.
import { isolated } from "../../core/isolated_name";
import { clipEnd, findClip, type EditorProject } from "../../editor/project";
import { timecode } from "./transport";

/** The clip's file name as its box shows it, or "missing media", kept apart from the words around it. */
export function clipName(project: EditorProject, clipId: string): string {
  const found = findClip(project, clipId);
  return isolated(project.assets.find((a) => a.id === found?.clip.assetId)?.name ?? "missing media");
}

export function selectedNews(project: EditorProject, clipId: string | null): string {
  return clipId ? `${clipName(project, clipId)} selected` : "Selection cleared";
}

export function movedNews(project: EditorProject, clipId: string): string {
  const found = findClip(project, clipId);
  const at = found ? timecode(found.clip.start, project.fps) : "";
  return `${clipName(project, clipId)} moved to ${at}`;
}

export function trimmedNews(project: EditorProject, clipId: string, edge: "start" | "end"): string {
  const found = findClip(project, clipId);
  const frame = found ? (edge === "start" ? found.clip.start : clipEnd(found.clip)) : 0;
  return `${clipName(project, clipId)} ${edge} trimmed to ${timecode(frame, project.fps)}`;
}

/** Why a trim to the playhead did nothing: the playhead is not inside the clip. */
export function trimOutsideNews(project: EditorProject, clipId: string, edge: "start" | "end"): string {
  return `Nothing trimmed: the playhead is outside ${clipName(project, clipId)}. Move it into the clip to trim its ${edge}.`;
}

/** The names of the clips split, each once, and where. */
export function splitNews(project: EditorProject, clipIds: readonly string[], frame: number): string {
  const names = [...new Set(clipIds.map((id) => clipName(project, id)))];
  return `${names.join(" and ")} split at ${timecode(frame, project.fps)}`;
}

/**
 * "Deleted take3.mp4 on V1", said from the project before the delete. When the keyboard was on
 * another clip, it also says where the one removed was, so it is not taken for the focused one.
 */
export function deletedNews(before: EditorProject, clipId: string, focused: string | null, ripple: boolean): string {
  const found = findClip(before, clipId);
  const where = found ? ` on ${found.track.name}` : "";
  const which =
    focused !== null && focused !== clipId && found
      ? `the selected clip ${clipName(before, clipId)}${where} at ${timecode(found.clip.start, before.fps)}`
      : `${clipName(before, clipId)}${where}`;
  return `Deleted ${which}${ripple ? ", gap closed" : ""}`;
}

export function historyNews(kind: "Undo" | "Redo", step: string): string {
  return step ? `${kind}: ${step}` : `Nothing to ${kind.toLowerCase()}`;
}
