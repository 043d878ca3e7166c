// One queue for every import into the media pool. A batch probes its files first and is applied
// to the project that is current when it commits, so edits made while it probes are kept; a
// batch started before an Open is dropped; a render announced twice is imported once.
import { add_asset } from "../../editor/edit_ops";
import type { EditorProject } from "../../editor/project";
import { file_name, read_probe, type ProbedMedia } from "./media_probe";

export interface ImportHost {
  probe(path: string): Promise<unknown>;
  current(): EditorProject;
  commit(project: EditorProject): void;
  error(text: string): void;
}

function error_text(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Paths compared the way renders are announced: every "\" as "/". */
export function same_path_form(path: string): string {
  return path.replaceAll("\\", "/");
}

export class ImportQueue {
  private generation = 0;
  private tail: Promise<void> = Promise.resolve();
  private readonly announced = new Set<string>();

  constructor(private readonly host: ImportHost) {}

  /** Files the user picked: each is imported, even one already in the pool. */
  import_media(paths: readonly string[]): Promise<void> {
    return this.enqueue(paths, false);
  }

  /** A finished render: imported unless the pool holds it or it is already on its way. */
  import_render(path: string): Promise<void> {
    const form = same_path_form(path);
    if (!form || this.announced.has(form) || this.in_project(this.host.current(), form)) return this.tail;
    this.announced.add(form);
    return this.enqueue([form], true).finally(() => this.announced.delete(form));
  }

  /** An Open replaces the project: imports begun before it are dropped. */
  drop_pending(): void {
    this.generation += 1;
  }

  private in_project(project: EditorProject, form: string): boolean {
    return project.assets.some((a) => same_path_form(a.path) === form);
  }

  private enqueue(paths: readonly string[], skip_held: boolean): Promise<void> {
    const generation = this.generation;
    const run = this.tail.then(() => this.run_batch(paths, generation, skip_held));
    this.tail = run.catch(() => undefined);
    return this.tail;
  }

  private async run_batch(paths: readonly string[], generation: number, skip_held: boolean): Promise<void> {
    const probed: { path: string; media: ProbedMedia }[] = [];
    for (const path of paths) {
      if (generation !== this.generation) return;
      try {
        probed.push({ path, media: read_probe(path, await this.host.probe(path)) });
      } catch (e) {
        if (generation === this.generation) this.host.error(`Could not import ${file_name(path)}: ${error_text(e)}`);
      }
    }
    if (generation !== this.generation || probed.length === 0) return;
    let project = this.host.current();
    let added = 0;
    for (const { path, media } of probed) {
      if (skip_held && this.in_project(project, same_path_form(path))) continue;
      const m = media;
      project = add_asset(
        project,
        path,
        file_name(path),
        m.kind,
        m.seconds,
        m.width,
        m.height,
        m.fps,
        m.hasAudio,
      ).project;
      added += 1;
    }
    if (added > 0) this.host.commit(project);
  }
}
