// One queue for every import into the media pool. A batch probes its files first and is applied
// to the project that is current when it commits, so edits made while it probes are kept; a
// batch started before an Open is dropped; a render announced twice is imported once.
import { isolated } from "../../core/isolated_name";
import { errorText } from "../../core/error_text";
import { addAsset } from "../../editor/edit_ops";
import type { EditorProject } from "../../editor/project";
import { readProbe, type ProbedMedia } from "./media_probe";
import { lastPathPart, shownName } from "../../core/path_name";

export interface ImportHost {
  probe(path: string): Promise<unknown>;
  current(): EditorProject;
  commit(project: EditorProject): void;
  error(text: string): void;
}

export class ImportQueue {
  private generation = 0;
  private tail: Promise<void> = Promise.resolve();
  private readonly announced = new Set<string>();

  constructor(private readonly host: ImportHost) {}

  /** Files the user picked: each is imported, even one already in the pool. */
  importMedia(paths: readonly string[]): Promise<void> {
    return this.enqueue(paths, false);
  }

  /** A finished render: imported unless the pool holds it or it is already on its way. */
  importRender(path: string): Promise<void> {
    if (!path || this.announced.has(path) || this.inProject(this.host.current(), path)) return this.tail;
    this.announced.add(path);
    return this.enqueue([path], true).finally(() => this.announced.delete(path));
  }

  /** An Open replaces the project: imports begun before it are dropped. */
  dropPending(): void {
    this.generation += 1;
  }

  private inProject(project: EditorProject, path: string): boolean {
    return project.assets.some((a) => a.path === path);
  }

  private enqueue(paths: readonly string[], skipHeld: boolean): Promise<void> {
    const generation = this.generation;
    const run = this.tail.then(() => this.runBatch(paths, generation, skipHeld));
    this.tail = run.catch(() => undefined);
    return this.tail;
  }

  private async runBatch(paths: readonly string[], generation: number, skipHeld: boolean): Promise<void> {
    const probed: { path: string; media: ProbedMedia }[] = [];
    for (const path of paths) {
      if (generation !== this.generation) return;
      try {
        probed.push({ path, media: readProbe(path, await this.host.probe(path)) });
      } catch (e) {
        if (generation === this.generation)
          this.host.error(`Could not import ${isolated(shownName(lastPathPart(path)))}: ${errorText(e)}`);
      }
    }
    if (generation !== this.generation || probed.length === 0) return;
    let project = this.host.current();
    let added = 0;
    for (const { path, media } of probed) {
      if (skipHeld && this.inProject(project, path)) continue;
      const m = media;
      project = addAsset(
        project,
        path,
        shownName(lastPathPart(path)),
        m.kind,
        m.seconds,
        m.width,
        m.height,
        m.fps,
        m.hasAudio,
        m.transfer,
      ).project;
      added += 1;
    }
    if (added > 0) this.host.commit(project);
  }
}
