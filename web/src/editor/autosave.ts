// The editor's autosave: a project file in the data folder, kept by the program. Restoring checks
// the text like a project file; a text that is refused, or a restore that never finished, is set
// aside by the program under a name of its own and not tried again, so one damaged project never
// stops the studio at every start. Writes are coalesced: only the newest project waits for the disk.
import { errorText } from "../core/error_text";
import { readText, removeKey, STORAGE_KEYS } from "../core/storage";
import { invoke } from "../host/bridge";
import type { EditorProject } from "./project";
import { ProjectWriter, readProject } from "./project_file";

export interface TakenAutosave {
  text: string | null;
  kept: string | null;
  reason: string | null;
}

/** The program's side of the autosave (a fake in tests). */
export interface AutosaveStore {
  take(): Promise<TakenAutosave>;
  put(text: string): Promise<void>;
  keep(): Promise<string>;
}

export const programAutosave: AutosaveStore = {
  take: () => invoke("editor_autosave_get", {}),
  put: async (text) => {
    await invoke("editor_autosave_put", { text });
  },
  keep: () => invoke("editor_autosave_keep", {}),
};

export type AutosaveRestore =
  | { kind: "none" }
  | { kind: "set-aside"; message: string }
  | { kind: "restored"; project: EditorProject; repairs: string[] };

function setAside(reason: string, kept: string): AutosaveRestore {
  return {
    kind: "set-aside",
    message: `The autosaved project could not be restored: ${reason}; it was kept as ${kept}`,
  };
}

// Earlier versions kept the autosave in the page's storage: it moves to the program's file once.
async function moveFromPageStorage(store: AutosaveStore): Promise<void> {
  const text = readText(STORAGE_KEYS.editorAutosave);
  if (text === null) return;
  await store.put(text);
  removeKey(STORAGE_KEYS.editorAutosave);
}

/** The autosaved project, read and checked; what happened to it when it will not be restored. */
export async function restoreAutosave(store: AutosaveStore = programAutosave): Promise<AutosaveRestore> {
  let taken: TakenAutosave;
  try {
    await moveFromPageStorage(store);
    taken = await store.take();
  } catch (e) {
    return { kind: "set-aside", message: `The autosaved project could not be restored: ${errorText(e)}` };
  }
  if (taken.kept !== null) return setAside(taken.reason ?? "it could not be read", taken.kept);
  if (taken.text === null || taken.text === "") return { kind: "none" };
  try {
    return { kind: "restored", ...readProject(taken.text) };
  } catch (e) {
    const reason = errorText(e);
    try {
      return setAside(reason, await store.keep());
    } catch {
      // Still under its restoring name: the next start sets it aside.
      return { kind: "set-aside", message: `The autosaved project could not be restored: ${reason}` };
    }
  }
}

/** Runs work later: once the frame being drawn is on screen, in the page. */
export type Later = (work: () => void) => void;

/**
 * Writes the newest project, one write at a time; says so once when the writes start failing, and
 * again when one succeeds after them. The text of a large project takes a while to make and to hand
 * over, so a write waits for `later` and never runs inside the edit that asked for it; edits made
 * meanwhile replace the one waiting.
 */
export class AutosaveWriter {
  private pending: EditorProject | null = null;
  private running: Promise<void> | null = null;
  private waiting = false;
  private leaving = false;
  private failing = false;
  /** Short texts: every byte of one is copied on its way to the program, which keeps it for no reader. */
  private readonly texts = new ProjectWriter(false);

  constructor(
    private readonly store: AutosaveStore,
    private readonly failed: (reason: string) => void,
    private readonly recovered: () => void = () => undefined,
    private readonly later: Later = (work) => void Promise.resolve().then(work),
  ) {}

  write(project: EditorProject): void {
    this.pending = project;
    if (this.leaving) this.start();
    else this.wait();
  }

  /** The page is going away: what waits is written now, and every later project as soon as it comes. */
  flush(): void {
    this.leaving = true;
    this.start();
  }

  /** Resolves once every project handed over so far is written or has failed. */
  async settled(): Promise<void> {
    this.start();
    while (this.running) await this.running;
  }

  private wait(): void {
    if (this.waiting || this.running || !this.pending) return;
    this.waiting = true;
    this.later(() => {
      this.waiting = false;
      this.start();
    });
  }

  private start(): void {
    const project = this.pending;
    if (this.running || !project) return;
    this.pending = null;
    this.running = this.put(project).finally(() => {
      this.running = null;
      if (this.leaving) this.start();
      else this.wait();
    });
  }

  private async put(project: EditorProject): Promise<void> {
    try {
      await this.store.put(this.texts.text(project));
      if (this.failing) this.recovered();
      this.failing = false;
    } catch (e) {
      if (!this.failing) this.failed(errorText(e));
      this.failing = true;
    }
  }
}
