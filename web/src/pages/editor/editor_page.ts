// The editor page: holds the undo history, the preview, the playhead and the selection, and ties
// the project bar, viewer, transport, timeline, inspector, media pool and export together.
import { pickFiles } from "../../core/file_dialog";
import { errorText } from "../../core/error_text";
import { logLine } from "../../core/app_log";
import { AutosaveWriter, programAutosave, restoreAutosave, type AutosaveStore } from "../../editor/autosave";
import { addMarker, deleteClip, moveClip, placeOnFreeTrack, splitClip, trimClip } from "../../editor/edit_ops";
import { editorCodecChoices, editorEncoder } from "../../editor/export_codecs";
import { EditHistory } from "../../editor/history";
import {
  checkTimelineLength,
  clipsAt,
  copyProject,
  findClip,
  linkedClips,
  newProject,
  timelineEnd,
  type ClipGrade,
  type EditorProject,
} from "../../editor/project";
import { TimelineExporter } from "../../editor/timeline_export";
import { reviewBeforeExport } from "../../dialogs/review_dialog";
import { setEditorLayout, useEditorLayoutApplier, type EditorLayout } from "../../core/editor_layout";
import { registerPageHooks } from "../../core/page_hooks";
import { OUTPUT_EVENT, type OutputEventDetail } from "../../core/output_event";
import { invoke } from "../../host/bridge";
import type { ExportCodecRow } from "../../host/command_answers";
import { fillChoices, whenShown } from "../../ui/choices";
import { need } from "../../ui/el";
import { onPress } from "../../ui/press_guard";
import { NeutralRenderer, type ClipRenderer } from "./clip_renderer";
import { Scopes } from "./colour/scopes";
import { GradedRenderer } from "./graded_renderer";
import { editorKeyAction, pageTakesKey, type EditorAction } from "./editor_keys";
import {
  clipName,
  deletedNews,
  historyNews,
  movedNews,
  selectedNews,
  splitNews,
  trimmedNews,
  trimOutsideNews,
} from "./edit_news";
import { LiveRegion } from "./live_region";
import { ImportQueue } from "./import_queue";
import { checkLuts, checkMedia, type LutRead, type MediaProbe } from "./media_check";
import { Inspector } from "./inspector";
import { MediaCache } from "./media_cache";
import { MessageBox } from "./message_box";
import { ASSET_DRAG_TYPE, drawPool } from "./media_pool";
import { openProject, saveProject } from "./project_files";
import { TimelineView } from "./timeline_view";
import { advance, playAt, timecode } from "./transport";
import { drawViewer, viewerFit, type ViewerFit, type ViewerFrame } from "./viewer";
import { ViewerRedraw } from "./viewer_redraw";
import { pageFault } from "../../core/page_fault";

const MEDIA_FILTER =
  "Media|*.mp4;*.mov;*.mkv;*.webm;*.avi;*.m4v;*.png;*.jpg;*.jpeg;*.webp;*.bmp;*.wav;*.mp3;*.flac;*.m4a;*.aac;*.ogg|All files|*.*";

export class EditorPage {
  history = new EditHistory(newProject());
  preview: EditorProject | null = null;
  playhead = 0;
  playing = false;
  rate = 1;
  selection: string | null = null;
  zoom = 4;
  filePath = "";
  colourMode = false;
  copiedGrade: ClipGrade | null = null;
  readonly media = new MediaCache();
  readonly imports: ImportQueue;
  /** Made on the first draw: a WebGL context takes a moment and memory that a page never opened does not need. */
  private renderer: ClipRenderer | null = null;
  private readonly scopes: Scopes;
  /** Whether the viewer drew on the last frame; the renderer gives its resources up when it stops. */
  private drawing = false;
  private looping = false;
  private readonly redraw = new ViewerRedraw();
  /** The viewer's space on the page in CSS pixels, kept by a ResizeObserver. */
  private viewerSpace: { width: number; height: number } | null = null;
  /** The fit the picture was last drawn at, as text: at another one it is drawn again. */
  private drawnFit = "";
  private readonly timeline: TimelineView;
  private readonly inspector: Inspector;
  private readonly exporter: TimelineExporter;
  /** The program's export codecs with the encoder each runs here; empty until asked, on the first show. */
  private codecs: ExportCodecRow[] = [];
  private readonly messages = new MessageBox(need("ed-msg"));
  private readonly news = new LiveRegion(need("ed-said"));
  private readonly autosave: AutosaveWriter;
  private lastTick = 0;
  private drawnFrames = 0;
  /** Whether the playhead line was left out of the last frame, so it moves in this one. */
  private lineWaited = false;
  /** The media the pool's rows were made for: an edit of the clips leaves them. */
  private poolDrawnAs = "";
  /** A zoom step drew the timeline since the last frame; the slider has yet to show the zoom. */
  private zoomStepped = false;
  private sliderWaits = false;
  /** The timeline drew since the last frame. */
  private timelineDrew = false;
  /** The inspector has yet to show the selection. */
  private inspectorWaits = false;
  private inspectorPrepared = false;

  constructor(
    private readonly section: HTMLElement,
    private readonly autosaveStore: AutosaveStore = programAutosave,
    readonly probe: MediaProbe = (path) => invoke("editor_probe", { path }),
    readonly readLut: LutRead = (path) => invoke("editor_read_text", { path }),
  ) {
    const autosaveFailed = need("ed-autosave-failed");
    this.autosave = new AutosaveWriter(
      autosaveStore,
      (reason) => {
        // The program's reason is a sentence of its own, naming the file and what is wrong with it.
        const sentence = reason.endsWith(".") ? reason : `${reason}.`;
        autosaveFailed.textContent = `The autosave failed. ${sentence} Save the project to keep your work.`;
        autosaveFailed.hidden = false;
      },
      () => (autosaveFailed.hidden = true),
      (work) => this.afterSelection(work),
    );
    this.scopes = new Scopes(need<HTMLCanvasElement>("ed-scope"));
    this.timeline = new TimelineView(this, need("ed-tl"));
    this.inspector = new Inspector(this, need("ed-insp"));
    this.imports = new ImportQueue({
      probe: (path) => this.probe(path),
      current: () => this.history.current,
      commit: (p) => this.commit(p, "import"),
      error: (text) => this.message(text, true),
    });
    this.exporter = new TimelineExporter({
      review: (what) => reviewBeforeExport(what),
      message: (text, error) => this.message(text, error),
      progress: (fraction) => this.showProgress(fraction),
      stopPlayback: () => this.stop(),
      busy: (on) => need("ed-export").setAttribute("aria-busy", String(on)),
    });
  }

  /** The codec choices from the program's table, each labelled by the encoder it runs here. */
  private async listCodecs(): Promise<void> {
    try {
      this.codecs = await invoke("export_encoders");
    } catch (e) {
      logLine(`editor: the export encoders are unknown: ${errorText(e)}`);
      return;
    }
    const select = need<HTMLSelectElement>("ed-codec");
    fillChoices(select, editorCodecChoices(this.codecs), select.value);
  }

  view(): EditorProject {
    return this.preview ?? this.history.current;
  }

  roundedPlayhead(): number {
    return Math.round(this.playhead);
  }

  // --- committing and drawing

  /** `step` names the edit in a word, which an undo of it says ("Undo: move"). */
  commit(project: EditorProject, step: string): void {
    this.preview = null;
    this.history.push(project, step);
    if (this.selection && !findClip(project, this.selection)) this.selection = null;
    this.autosave.write(this.history.current);
    this.refresh();
  }

  /** Runs the edit and commits it; answers the project committed, or null when the edit failed. */
  run(operation: (project: EditorProject) => EditorProject, step: string): EditorProject | null {
    let next: EditorProject;
    try {
      next = operation(this.history.current);
      checkTimelineLength(next);
    } catch (e) {
      this.message(errorText(e), true);
      return null;
    }
    this.commit(next, step);
    return next;
  }

  /** A project shown while a drag or a slider moves; null drops it. */
  setPreview(project: EditorProject | null, redrawTimeline = true): void {
    this.preview = project;
    if (redrawTimeline) this.drawTimeline();
  }

  /** `say` tells a screen reader, as a press on a clip's key does, even when the clip was selected already. */
  select(clipId: string | null, say = false): void {
    if (say) this.news.say(selectedNews(this.view(), clipId));
    // The inspector redrawn lays the page out again: a press that changes nothing leaves it.
    if (clipId === this.selection) return;
    this.selection = clipId;
    this.drawTimeline();
    this.inspectorWaits = true;
  }

  private drawTimeline(): void {
    this.timeline.draw();
    this.timelineDrew = true;
  }

  /** The playhead line and the transport follow on the next frame the page draws. */
  seek(frame: number): void {
    this.playhead = frame;
    if (this.colourMode) this.inspector.draw();
  }

  setZoom(zoom: number): void {
    this.zoom = Math.min(24, Math.max(0.2, zoom));
    this.drawTimeline();
    this.zoomStepped = true;
    this.sliderWaits = true;
  }

  /**
   * The slider follows the zoom on the first frame in which the timeline did not change: changed in
   * one frame, the two make the web view repaint everything between them, and a zoom step costs three
   * times what it does alone.
   */
  private showZoom(): void {
    if (this.zoomStepped) {
      this.zoomStepped = false;
      return;
    }
    if (!this.sliderWaits) return;
    this.sliderWaits = false;
    need<HTMLInputElement>("ed-zoom").value = String(this.zoom);
  }

  /**
   * The inspector follows a selection on the first frame in which the timeline did not change: changed
   * in one frame, the two make the web view repaint everything between them, the viewer too, and a
   * press on a clip costs twice what either does alone.
   */
  private showSelection(): void {
    const timelineChanged = this.timelineDrew || this.timeline.previewPending();
    this.timelineDrew = false;
    if (!this.inspectorWaits || timelineChanged) return;
    this.inspectorWaits = false;
    this.inspector.draw();
  }

  /**
   * Work for after the frame now drawn, and after one more while the inspector has yet to show the
   * selection: handing the autosave over in the frame the inspector changes in would make one frame of
   * the two. Only once more: a page whose frames stop (hidden, minimised) must still have it written.
   */
  private afterSelection(work: () => void, again = true): void {
    afterPaint(() => (this.inspectorWaits && again ? this.afterSelection(work, false) : work()));
  }

  refresh(): void {
    const project = this.history.current;
    const name = need<HTMLInputElement>("ed-name");
    if (document.activeElement !== name) name.value = project.name;
    need<HTMLSelectElement>("ed-fmt").value = `${project.width}x${project.height}`;
    need<HTMLSelectElement>("ed-fps").value = String(Math.round(project.fps));
    need<HTMLButtonElement>("ed-undo").disabled = !this.history.canUndo;
    need<HTMLButtonElement>("ed-redo").disabled = !this.history.canRedo;
    const ids = new Set(project.tracks.flatMap((t) => t.clips.map((c) => c.id)));
    this.media.keepOnly(ids);
    const end = timelineEnd(project);
    if (this.playhead > end) this.playhead = end;
    const poolAs = JSON.stringify([project.fps, project.assets]);
    if (poolAs !== this.poolDrawnAs) {
      this.poolDrawnAs = poolAs;
      drawPool(need("ed-pool"), project);
    }
    this.drawTimeline();
    // An inspector still to show a selection shows this too, on a later frame.
    if (!this.inspectorWaits) this.inspector.draw();
  }

  /** Shown on the page and said to a screen reader, unless it is only progress (`said` false). */
  message(text: string, error = false, said = true): void {
    this.messages.show(text, error);
    if (said) this.news.say(text);
  }

  /** Opening a project: a new history, nothing selected or previewed, the playhead at 0. */
  replaceProject(project: EditorProject, path: string): void {
    this.stop();
    this.imports.dropPending();
    this.filePath = path;
    this.history = new EditHistory(project);
    this.preview = null;
    this.selection = null;
    this.media.clear();
    this.playhead = 0;
    this.autosave.write(project);
    this.refresh();
  }

  /**
   * Checks the media of the project just shown while it stays shown, each file loaded once its probe
   * has answered. Answers the problems found, or null when another project has replaced it meanwhile.
   */
  async checkShownMedia(checked?: (done: number, total: number) => void): Promise<string[] | null> {
    const shown = this.history;
    const stillShown = () => this.history === shown;
    const project = shown.current;
    this.media.awaitChecks(project.assets.map((a) => a.path));
    checked?.(0, new Set(project.assets.map((a) => a.path)).size);
    // On a busy machine the probes' programs would hold the project's first frame back.
    await new Promise<void>((shownNow) => afterPaint(shownNow));
    if (!stillShown()) return null;
    const probe: MediaProbe = (path) =>
      this.probe(path).finally(() => {
        if (!stillShown()) return;
        this.media.checked(path);
        this.redraw.forget();
      });
    // The files under the playhead first: the picture waits for them.
    const under = new Set(clipsAt(project, this.roundedPlayhead()).map((u) => u.clip.assetId));
    const assets = [...project.assets].sort((a, b) => Number(under.has(b.id)) - Number(under.has(a.id)));
    const problems = await checkMedia(assets, probe, (done, total) => {
      if (stillShown()) checked?.(done, total);
    });
    problems.push(...(await checkLuts(project, this.readLut)));
    return stillShown() ? problems : null;
  }

  // --- transport

  stop(): void {
    this.playing = false;
    this.rate = 1;
    this.media.pauseAll();
    this.playhead = Math.round(this.playhead);
    this.showTransport();
  }

  private play(direction: 1 | -1): void {
    const next = playAt(
      { playing: this.playing, rate: this.rate, playhead: this.playhead },
      direction,
      timelineEnd(this.history.current),
    );
    ({ playing: this.playing, rate: this.rate, playhead: this.playhead } = next);
    this.lastTick = performance.now();
    this.showTransport();
  }

  /**
   * Called on every frame the viewer draws. A text written lays the page out and repaints all of it,
   * so only a text that changed is written: a settling picture redraws its canvas alone.
   */
  private showTransport(): void {
    const show = (id: string, text: string) => {
      const shown = need(id);
      if (shown.textContent !== text) shown.textContent = text;
    };
    show("ed-play", this.playing ? "❚❚" : "▶");
    const play = need("ed-play");
    const named = this.playing ? "Pause" : "Play";
    if (play.getAttribute("aria-label") !== named) play.setAttribute("aria-label", named);
    show("ed-rate", this.playing && this.rate !== 1 ? `${this.rate}x` : "");
    show("ed-tc", timecode(this.playhead, this.history.current.fps));
  }

  private undo(): void {
    this.stop();
    const step = this.history.undoStep;
    this.history.undo();
    this.afterHistoryStep();
    this.news.say(historyNews("Undo", step));
  }

  private redo(): void {
    const step = this.history.redoStep;
    this.history.redo();
    this.afterHistoryStep();
    this.news.say(historyNews("Redo", step));
  }

  private afterHistoryStep(): void {
    this.preview = null;
    // A restart must not bring back a step the user took back.
    this.autosave.write(this.history.current);
    if (this.selection && !findClip(this.history.current, this.selection)) this.selection = null;
    this.refresh();
  }

  private split(): void {
    const project = this.history.current;
    const at = this.roundedPlayhead();
    let under = clipsAt(project, at).filter((u) => !u.track.locked);
    if (this.selection) {
      const group = new Set(linkedClips(project, this.selection).map((g) => g.clip.id));
      under = under.filter((u) => group.has(u.clip.id));
    }
    if (under.length === 0) {
      this.message("No clip under the playhead.");
      return;
    }
    const split = this.run((p) => {
      let next = p;
      const done = new Set<string>();
      for (const { clip } of under) {
        if (done.has(clip.id)) continue;
        for (const g of linkedClips(next, clip.id)) done.add(g.clip.id);
        next = splitClip(next, clip.id, at);
      }
      return next;
    }, "split");
    const ids = under.map((u) => u.clip.id);
    if (split) this.news.say(splitNews(split, ids, at));
  }

  private remove(ripple: boolean): void {
    const clipId = this.selection;
    if (!clipId) {
      this.message("Select a clip first: click it, or press Enter on it in the timeline.");
      return;
    }
    const before = this.history.current;
    const focused = this.timeline.focusedClip();
    this.selection = null;
    if (this.run((p) => deleteClip(p, clipId, ripple), "delete"))
      this.news.say(deletedNews(before, clipId, focused, ripple));
  }

  /** The selected clip, or a word on how to select one for a key that needs it. */
  private selectedClip(): { clipId: string; trackId: string; start: number } | null {
    const found = this.selection ? findClip(this.history.current, this.selection) : undefined;
    if (!found) {
      this.message("Select a clip first: click it, or press Enter on it in the timeline.");
      return null;
    }
    return { clipId: found.clip.id, trackId: found.track.id, start: found.clip.start };
  }

  private nudge(frames: number): void {
    const clip = this.selectedClip();
    if (!clip) return;
    const to = Math.max(0, clip.start + frames);
    if (to === clip.start) {
      this.message(`${clipName(this.history.current, clip.clipId)} is at the start of the timeline already.`);
      return;
    }
    const moved = this.run((p) => moveClip(p, clip.clipId, clip.trackId, to), "move");
    if (moved) this.news.say(movedNews(moved, clip.clipId));
  }

  /** Trims to the playhead when it lies inside the clip; elsewhere the trim would grow or crush the clip. */
  private trimToPlayhead(edge: "start" | "end"): void {
    const clip = this.selectedClip();
    if (!clip) return;
    const at = this.roundedPlayhead();
    const found = findClip(this.history.current, clip.clipId);
    if (!found || at <= found.clip.start || at >= found.clip.start + found.clip.duration) {
      this.message(trimOutsideNews(this.history.current, clip.clipId, edge));
      return;
    }
    const trimmed = this.run((p) => trimClip(p, clip.clipId, edge, at), "trim");
    if (trimmed) this.news.say(trimmedNews(trimmed, clip.clipId, edge));
  }

  act(action: EditorAction): void {
    switch (action.kind) {
      case "toggle-play":
        if (this.playing) this.stop();
        else this.play(1);
        return;
      case "play":
        this.play(action.rate);
        return;
      case "start":
        this.stop();
        this.seek(0);
        break;
      case "end":
        this.stop();
        this.seek(timelineEnd(this.history.current));
        break;
      case "step": {
        this.stop();
        const by = action.by_second ? Math.round(this.history.current.fps) : 1;
        const end = timelineEnd(this.history.current);
        this.seek(Math.min(end, Math.max(0, this.playhead + action.frames * by)));
        break;
      }
      case "split":
        this.split();
        return;
      case "delete":
        this.remove(action.ripple);
        return;
      case "marker":
        this.run((p) => addMarker(p, this.roundedPlayhead()), "marker");
        return;
      case "nudge":
        this.nudge(action.frames * (action.by_second ? Math.round(this.history.current.fps) : 1));
        return;
      case "trim":
        this.trimToPlayhead(action.edge);
        return;
      case "undo":
        this.undo();
        return;
      case "redo":
        this.redo();
        return;
    }
    this.showTransport();
  }

  // --- the animation loop

  /** Draws one frame while the page is shown; says whether it is. */
  private tick(now: number): boolean {
    const shown = this.section.classList.contains("on");
    if (!shown) {
      if (this.playing) this.stop();
      if (this.drawing) this.renderer?.release();
      this.drawing = false;
      this.redraw.forget();
      this.lastTick = now;
      return false;
    }
    this.drawing = true;
    if (!this.inspectorPrepared) {
      this.inspectorPrepared = true;
      afterPaint(() => this.inspector.prepare());
    }
    this.showZoom();
    this.showSelection();
    const project = this.history.current;
    if (this.playing) {
      const next = advance(
        { playing: true, rate: this.rate, playhead: this.playhead },
        (now - this.lastTick) / 1000,
        project.fps,
        timelineEnd(project),
      );
      this.playhead = next.playhead;
      if (!next.playing) this.stop();
      this.timeline.followPlayhead();
    }
    this.lastTick = now;
    const inputs: ViewerFrame = {
      project: this.view(),
      playhead: this.playhead,
      playing: this.playing,
      rate: this.rate,
    };
    const fit = viewerFit(inputs.project, { ...this.space(), ratio: window.devicePixelRatio || 1 });
    const fitText = `${fit.shown.join(" ")} ${fit.pixels.join(" ")}`;
    if (fitText !== this.drawnFit) this.redraw.forget();
    // A scrub moves the playhead line, the picture and the timecode on every frame. Changed in one
    // frame, the line and the timecode make the web view lay out the whole page, and the line and the
    // picture make it repaint everything between them, clips and all; so while paused the line takes
    // every other frame. A drag's preview is drawn later in the frame, and a picture only settling
    // waits for a frame without one.
    const lineAway = !this.timeline.playheadInPlace();
    if (this.playing || !lineAway || !this.lineWaited) {
      const draw = this.timeline.previewPending() ? this.redraw.changes(inputs) : this.redraw.due(inputs, now);
      if (draw) this.drawFrame(inputs, fit, fitText, now);
      else this.showTransport();
      if (this.playing) this.timeline.placePlayhead();
      this.lineWaited = lineAway && !this.playing;
    } else {
      this.timeline.placePlayhead();
      this.lineWaited = false;
    }
    return true;
  }

  /** The viewer's space, measured here only until the observer's first report. */
  private space(): { width: number; height: number } {
    if (this.viewerSpace) return this.viewerSpace;
    const box = this.viewerElement();
    return { width: box.clientWidth, height: box.clientHeight };
  }

  private viewerElement(): HTMLElement {
    const box = this.section.querySelector<HTMLElement>(".ed-viewer");
    if (!box) throw pageFault("the editor page has no viewer");
    return box;
  }

  private drawFrame(inputs: ViewerFrame, fit: ViewerFit, fitText: string, now: number): void {
    const canvas = need<HTMLCanvasElement>("ed-canvas");
    if (fitText !== this.drawnFit) {
      canvas.style.width = `${fit.shown[0]}px`;
      canvas.style.height = `${fit.shown[1]}px`;
      this.drawnFit = fitText;
    }
    this.renderer ??= GradedRenderer.create(canvas) ?? new NeutralRenderer(canvas);
    this.redraw.drew(inputs, drawViewer(this.renderer, this.media, inputs, fit.pixels), now);
    this.drawnFrames += 1;
    if (!this.playing || this.drawnFrames % 3 === 0) this.drawScopes();
    this.showTransport();
  }

  private drawScopes(): void {
    if (!need("ed-scope").hidden) this.scopes.draw(need<HTMLCanvasElement>("ed-canvas"));
  }

  // Runs only while the page is shown; hidden, it would wake the page sixty times a second for nothing.
  private loop(): void {
    if (this.looping) return;
    this.looping = true;
    const frame = (now: number) => {
      if (this.tick(now)) requestAnimationFrame(frame);
      else this.looping = false;
    };
    requestAnimationFrame(frame);
  }

  // --- export

  private showProgress(fraction: number | null): void {
    const box = need("ed-prog");
    box.hidden = fraction === null;
    const percent = Math.round((fraction ?? 0) * 100);
    need("ed-bar").style.width = `${percent}%`;
    need("ed-ptxt").textContent = `Exporting ${percent}%`;
  }

  // --- wiring, once

  private applyLayout(wanted: Partial<EditorLayout>): void {
    const scope = need("ed-scope");
    if (wanted.mode) {
      this.colourMode = wanted.mode === "color";
      this.section.classList.toggle("color", this.colourMode);
      document.body.dataset.edmode = wanted.mode;
      if (this.colourMode) scope.hidden = false;
      this.inspector.draw();
    }
    if (wanted.scopes !== undefined) scope.hidden = !wanted.scopes;
    this.drawScopes();
    setEditorLayout({ mode: this.colourMode ? "color" : "edit", scopes: !scope.hidden });
  }

  private placeFromPool(assetId: string): void {
    if (!this.history.current.assets.some((a) => a.id === assetId)) return;
    const at = this.roundedPlayhead();
    this.run((p) => placeOnFreeTrack(p, assetId, at).project, "place");
  }

  private async pickImports(): Promise<void> {
    const picked = await invokePick(MEDIA_FILTER);
    if (picked.length > 0) await this.imports.importMedia(picked);
  }

  private wireControls(): void {
    const click = (id: string, handler: () => void) => need(id).addEventListener("click", handler);
    click("ed-start", () => this.act({ kind: "start" }));
    click("ed-back", () => this.act({ kind: "play", rate: -1 }));
    click("ed-play", () => this.act({ kind: "toggle-play" }));
    click("ed-fwd", () => this.act({ kind: "play", rate: 1 }));
    click("ed-end", () => this.act({ kind: "end" }));
    click("ed-split", () => this.act({ kind: "split" }));
    click("ed-del", () => this.act({ kind: "delete", ripple: false }));
    click("ed-mark", () => this.act({ kind: "marker" }));
    click("ed-undo", () => this.act({ kind: "undo" }));
    click("ed-redo", () => this.act({ kind: "redo" }));
    click("ed-scopes", () => this.applyLayout({ scopes: need("ed-scope").hidden }));
    // Each opens a file dialog: one at a time, a press while it is open does nothing.
    onPress(need("ed-import"), () => this.pickImports());
    onPress(need("ed-save"), () => saveProject(this));
    onPress(need("ed-open"), () => openProject(this));
    onPress(need("ed-export"), () => {
      const encoder = editorEncoder(need<HTMLSelectElement>("ed-codec").value, this.codecs);
      return this.exporter.export(() => this.history.current, encoder);
    });
    click("ed-cancel", () => void this.exporter.cancel());
    // Asked once, when first needed: finding out starts a short test encode per codec.
    let asked = false;
    whenShown(this.section, () => {
      if (!asked) void this.listCodecs();
      asked = true;
    });
    const zoom = need<HTMLInputElement>("ed-zoom");
    zoom.addEventListener("input", () => this.setZoom(Number(zoom.value)));
    const name = need<HTMLInputElement>("ed-name");
    name.addEventListener("change", () => {
      const value = name.value.trim() || "Untitled";
      this.run((p) => ({ ...copyProject(p), name: value }), "rename");
    });
    const fmt = need<HTMLSelectElement>("ed-fmt");
    const fps = need<HTMLSelectElement>("ed-fps");
    const reformat = () => {
      const [width, height] = fmt.value.split("x").map(Number);
      this.run(
        (p) => ({
          ...copyProject(p),
          width: width ?? p.width,
          height: height ?? p.height,
          fps: Number(fps.value),
        }),
        "format",
      );
    };
    fmt.addEventListener("change", reformat);
    fps.addEventListener("change", reformat);
    const pool = need("ed-pool");
    pool.addEventListener("dragstart", (e) => {
      const row = (e.target as Element).closest<HTMLElement>(".ed-asset");
      if (row?.dataset.asset && e.dataTransfer) {
        e.dataTransfer.setData(ASSET_DRAG_TYPE, row.dataset.asset);
        e.dataTransfer.effectAllowed = "copy";
      }
    });
    pool.addEventListener("dblclick", (e) => {
      const row = (e.target as Element).closest<HTMLElement>(".ed-asset");
      if (row?.dataset.asset) this.placeFromPool(row.dataset.asset);
    });
    pool.addEventListener("keydown", (e) => {
      const row = e.target instanceof HTMLElement && e.target.matches(".ed-asset") ? e.target : null;
      if (!row?.dataset.asset || (e.key !== "Enter" && e.key !== " ") || e.repeat) return;
      e.preventDefault();
      this.placeFromPool(row.dataset.asset);
    });
  }

  private wireKeys(): void {
    // Before the press acts, so a failure it reports is not hidden at once.
    this.section.addEventListener("pointerdown", () => this.messages.userActed(), true);
    this.section.addEventListener(
      "keydown",
      (e) => {
        if (!["Shift", "Control", "Alt", "Meta"].includes(e.key)) this.messages.userActed();
      },
      true,
    );
    this.section.addEventListener("keydown", (e) => {
      if (!pageTakesKey(this.section, e)) return;
      const action = editorKeyAction(e);
      if (!action) return;
      e.preventDefault();
      this.act(action);
    });
    this.section.addEventListener("pointerdown", (e) => {
      const target = e.target as Element;
      if (target.closest("input, select, textarea, button")) return;
      if (!this.section.contains(document.activeElement) || document.activeElement === document.body)
        this.section.focus({ preventScroll: true });
    });
  }

  /** The autosaved project is shown at once; its media are probed again before they are loaded. */
  private async restore(): Promise<void> {
    const first = this.history;
    const restored = await restoreAutosave(this.autosaveStore);
    if (restored.kind === "set-aside") this.message(restored.message, true);
    if (restored.kind !== "restored" || this.history !== first || first.canUndo) return;
    this.history = new EditHistory(restored.project);
    // Written again at once: until then the program counts the restore as unfinished.
    this.autosave.write(restored.project);
    this.refresh();
    for (const problem of (await this.checkShownMedia()) ?? []) this.message(problem, true);
  }

  start(): void {
    this.wireControls();
    this.wireKeys();
    this.timeline.wire();
    // A hidden page reports no space; the picture keeps the size it had until it is shown again.
    new ResizeObserver((entries) => {
      for (const { contentRect } of entries)
        if (contentRect.width > 0 && contentRect.height > 0)
          this.viewerSpace = { width: contentRect.width, height: contentRect.height };
    }).observe(this.viewerElement());
    this.exporter.followProgress();
    useEditorLayoutApplier((wanted) => this.applyLayout(wanted));
    this.applyLayout({});
    window.addEventListener(OUTPUT_EVENT, (e) => {
      const path = (e as CustomEvent<Partial<OutputEventDetail> | null>).detail?.path;
      if (typeof path === "string") void this.imports.importRender(path);
    });
    this.refresh();
    this.showTransport();
    registerPageHooks({ editorShown: () => this.loop() });
    window.addEventListener("pagehide", () => this.autosave.flush());
    this.loop();
    void this.restore();
  }
}

/**
 * After the frame now drawn is on screen: a frame callback runs before the paint, a task it posts after
 * it. A hidden or minimised window paints no frames, so the work runs after a while without one too.
 */
function afterPaint(work: () => void): void {
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    work();
  };
  requestAnimationFrame(() => setTimeout(once, 0));
  setTimeout(once, 200);
}

async function invokePick(filter: string): Promise<string[]> {
  try {
    return await pickFiles({ save: false, filter, name: "" });
  } catch {
    return [];
  }
}
