// The timeline: ruler, track rows with their clips, the playhead, and what the mouse and the keyboard
// do there.
import { moveClip, placeClip, setTrackProps, trimClip } from "../../editor/edit_ops";
import {
  clipEnd,
  findClip,
  snapFrame,
  snapPoints,
  timelineEnd,
  type EditorAsset,
  type EditorClip,
  type EditorProject,
  type EditorTrack,
  type TrackKind,
} from "../../editor/project";
import { el } from "../../ui/el";
import { clipsInSpan } from "./clip_span";
import { clipBeside, clipLabel, entryClip, neighbourClip, type ClipDirection, type ClipPlace } from "./clip_focus";
import type { EditorPage } from "./editor_page";
import { ASSET_DRAG_TYPE } from "./media_pool";
import { rulerStep, snapTolerance, timecode } from "./transport";

/**
 * Places in the tracks, from the label column's edge. The column is as wide as the style sheet makes
 * it for its text, which a web view keeping text larger than asked widens; its width is kept in a
 * style variable, so a change of it moves everything placed without drawing again.
 */
const fromLabel = (px: number) => `calc(var(--ed-label-w) + ${px}px)`;
const DRAG_THRESHOLD = 3;
/**
 * How far past each side of the view clips are drawn, as a share of its width. Every drawn clip is
 * laid out again on a zoom step, so the margin is kept small; scrolling tops it up a few clips at a time.
 */
const DRAWN_MARGIN = 0.1;

interface ClipDrag {
  clipId: string;
  edge: "start" | "end" | null;
  x0: number;
  y0: number;
  from: EditorProject;
  moved: boolean;
  /** Where the dragged clip snaps to, found once: the project under a drag stays as it was. */
  snaps?: number[];
}

function clipName(clip: EditorClip, asset: EditorAsset | undefined): string {
  const name = asset?.name ?? "missing media";
  return clip.speed !== 1 ? `${name} · ${clip.speed}x` : name;
}

/** A clip's box and what it shows now, so a draw writes only what changed. */
interface DrawnBox {
  box: HTMLElement;
  nameText: Text;
  left: number;
  width: number;
  selected: boolean;
  name: string;
  label: string;
}

/** One track's row as drawn, and the clip boxes in it. */
interface DrawnRow {
  row: HTMLElement;
  label: HTMLElement;
  boxes: Map<string, DrawnBox>;
}

/** Where the pointer is while a clip is dragged, applied once a frame. */
interface DragAt {
  clientX: number;
  clientY: number;
}

const FLAG_STEPS = { muted: "mute", locked: "lock" } as const;

const ALT_ARROWS: Readonly<Record<string, ClipDirection>> = {
  ArrowLeft: "left",
  ArrowRight: "right",
  ArrowUp: "up",
  ArrowDown: "down",
};

export class TimelineView {
  // Its time is the transport's timecode, which a screen reader reads as the line's description.
  private readonly playheadLine = el("div", {
    class: "ed-playhead",
    role: "img",
    "aria-label": "Playhead",
    "aria-describedby": "ed-tc",
  });
  private readonly inner = el("div", { class: "ed-tl-inner" });
  private readonly ruler = el("div", { class: "ed-ruler", role: "group", "aria-label": "Ruler" });
  /** The ruler's part above the track labels, as wide as they are. */
  private readonly corner = el("div", { class: "ed-ruler-corner" });
  /** The sizes and places last written, as written: a style holding var() may read back otherwise. */
  private innerWidth = "";
  private playheadAt = "";
  /** The label column's width in pixels, as the style sheet has it at the normal text size until laid out. */
  private labelPx = 84;
  private rows = new Map<string, DrawnRow>();
  private rowsDrawnAs = "";
  private rulerDrawnAs = "";
  /** The stretch of the timeline drawn, in pixels from the tracks' left edge. */
  private drawnSpan = { from: 0, to: -1 };
  private drag: ClipDrag | null = null;
  private dragAt: DragAt | null = null;
  private dragFrame = 0;
  private scrubbing = false;
  /**
   * A pointer press is under way, or the view moves the focus itself: a focus then given to a clip is
   * not the keyboard entering the clips.
   */
  private pressing = false;
  private movingFocus = false;
  /** Where the focused clip is, for the focus to land beside it when the clip goes. */
  private focusPlace: ClipPlace | null = null;

  constructor(
    private readonly page: EditorPage,
    private readonly root: HTMLElement,
  ) {}

  drawnFrames(project: EditorProject): number {
    return Math.max(timelineEnd(project) + 10 * project.fps, 30 * project.fps);
  }

  /**
   * Draws what lies in view and a margin either side: ticks, markers and clips elsewhere are not
   * made, and a clip drawn before is touched only where what it shows changed. The view's size is
   * read before anything is written, so a draw lays the page out once, when the frame is painted.
   */
  draw(): void {
    const project = this.page.view();
    const zoom = this.page.zoom;
    // The focused clip stays drawn wherever the view is; one deleted hands the focus to its neighbour.
    const focused = this.focusedClip();
    const gone = focused !== null && !findClip(project, focused);
    const keep = gone && this.focusPlace ? clipBeside(project, this.focusPlace) : focused;
    const frames = this.drawnFrames(project);
    // A hidden page has no width yet; the window's is as much as it can show.
    const width = this.root.clientWidth || window.innerWidth;
    const scrollLeft = this.root.scrollLeft;
    if (this.inner.parentElement !== this.root) {
      this.inner.replaceChildren(this.ruler, this.playheadLine);
      this.root.replaceChildren(this.inner);
    }
    const innerWidth = fromLabel(frames * zoom);
    if (this.innerWidth !== innerWidth) {
      this.innerWidth = innerWidth;
      this.inner.style.width = innerWidth;
    }
    const margin = width * DRAWN_MARGIN;
    const from = Math.max(0, scrollLeft - margin);
    const to = scrollLeft + width + margin;
    this.drawnSpan = { from, to };
    this.drawRuler(project, frames);
    this.drawRows(project);
    const assets = new Map(project.assets.map((a) => [a.id, a]));
    let drawnCount = 0;
    for (const track of project.tracks) drawnCount += this.drawClips(project, track, assets, keep);
    // With no clip near the view, the one Tab enters at is drawn, so the clips keep their tab stop.
    const entry = drawnCount === 0 ? entryClip(project, this.page.roundedPlayhead()) : null;
    const entryTrack = entry ? findClip(project, entry)?.track : undefined;
    if (entryTrack) this.drawClips(project, entryTrack, assets, entry);
    this.placeTabStop(keep);
    if (gone) this.moveFocus((keep ? this.boxOf(keep) : undefined) ?? this.root);
    this.placePlayhead();
  }

  /**
   * Draws the track's clips in the drawn stretch, and `also` wherever it is, and removes the others;
   * answers how many are drawn. A box whose clip left the stretch is given to one that came into it,
   * so a scroll or a zoom step rewrites boxes rather than making and dropping them.
   */
  private drawClips(
    project: EditorProject,
    track: EditorTrack,
    assets: Map<string, EditorAsset>,
    also: string | null,
  ): number {
    const zoom = this.page.zoom;
    const drawn = this.rows.get(track.id);
    if (!drawn) return 0;
    const shown = clipsInSpan(track.clips, zoom, this.drawnSpan.from, this.drawnSpan.to);
    const extra =
      also !== null && !shown.some((c) => c.id === also) ? track.clips.find((c) => c.id === also) : undefined;
    if (extra) {
      const at = shown.findIndex((c) => c.start > extra.start);
      shown.splice(at < 0 ? shown.length : at, 0, extra);
    }
    const kept = new Set(shown.map((c) => c.id));
    // A box moved loses the focus, so a row holding it makes new boxes and leaves the focused one be.
    const reuse = !drawn.row.contains(document.activeElement);
    const spare: DrawnBox[] = [];
    for (const [id, had] of drawn.boxes) {
      if (kept.has(id)) continue;
      if (reuse) spare.push(had);
      else had.box.remove();
      drawn.boxes.delete(id);
    }
    // Handed out in the order they stand in.
    spare.reverse();
    for (const clip of shown) {
      const asset = assets.get(clip.assetId);
      const selected = clip.id === this.page.selection;
      const next = {
        left: clip.start * zoom,
        width: Math.max(3, clip.duration * zoom),
        selected,
        name: clipName(clip, asset),
        label: clipLabel(asset?.name ?? "missing media", track, clip, project.fps, selected),
      };
      let had = drawn.boxes.get(clip.id);
      if (!had) {
        // Taken out and put back in its place, so the boxes that stay are not the ones moved.
        had = spare.pop() ?? this.clipBox(track.kind);
        had.box.remove();
        had.box.dataset.clip = clip.id;
      }
      const { box, nameText } = had;
      if (had.left !== next.left) box.style.left = fromLabel(next.left);
      if (had.width !== next.width) box.style.width = `${next.width}px`;
      if (had.selected !== next.selected) box.classList.toggle("selected", next.selected);
      if (had.name !== next.name) nameText.data = next.name;
      if (had.label !== next.label) box.setAttribute("aria-label", next.label);
      drawn.boxes.set(clip.id, { box, nameText, ...next });
    }
    for (const { box } of spare) box.remove();
    this.keepInOrder(drawn, shown);
    return shown.length;
  }

  /**
   * One clip is the clips' tab stop: the focused one, else the first drawn. Tab enters there and is
   * taken on to the clip under the playhead (`entered`).
   */
  private placeTabStop(focused: string | null): void {
    let stop = focused !== null && this.boxOf(focused) ? focused : null;
    for (const { boxes } of this.rows.values())
      for (const [id, { box }] of boxes) {
        stop ??= id;
        const index = id === stop ? 0 : -1;
        if (box.tabIndex !== index) box.tabIndex = index;
      }
  }

  private boxOf(clipId: string): HTMLElement | undefined {
    for (const { boxes } of this.rows.values()) {
      const drawn = boxes.get(clipId);
      if (drawn) return drawn.box;
    }
    return undefined;
  }

  /** The clip whose box holds the keyboard focus, or null. */
  focusedClip(): string | null {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !this.root.contains(active)) return null;
    return active.matches(".ed-clip") ? (active.dataset.clip ?? null) : null;
  }

  /**
   * Scrolls the clip into view and gives it the focus. Only its own box is drawn before the focus
   * moves, so what a screen reader hears waits for nothing else; a scroll draws the rest of the view
   * after it, still in the same frame.
   */
  focusClip(clipId: string): void {
    const found = findClip(this.page.view(), clipId);
    if (!found) return;
    const zoom = this.page.zoom;
    const labelWidth = this.labelPx;
    const left = labelWidth + found.clip.start * zoom;
    const { scrollLeft, clientWidth } = this.root;
    const away = left < scrollLeft + labelWidth || left > scrollLeft + clientWidth - 24;
    if (away) this.root.scrollLeft = Math.max(0, left - labelWidth - clientWidth / 4);
    this.focusPlace = { trackId: found.track.id, start: found.clip.start };
    const drawnBox = this.boxOf(clipId) ?? this.drawOne(found.track, clipId);
    if (!drawnBox) return;
    this.moveFocus(drawnBox);
    this.placeTabStop(clipId);
    // Drawn with the focus on the clip, so the draw keeps it wherever the view is.
    if (away) this.draw();
    const row = drawnBox.closest<HTMLElement>(".ed-row");
    if (row) this.rowIntoView(row);
  }

  private moveFocus(to: HTMLElement): void {
    this.movingFocus = true;
    try {
      to.focus({ preventScroll: true });
    } finally {
      this.movingFocus = false;
    }
  }

  private drawOne(track: EditorTrack, clipId: string): HTMLElement | undefined {
    const project = this.page.view();
    const assets = new Map(project.assets.map((a) => [a.id, a]));
    this.drawClips(project, track, assets, clipId);
    return this.boxOf(clipId);
  }

  /** Brings a track's row into view below the sticky ruler. */
  private rowIntoView(row: HTMLElement): void {
    const view = this.root.getBoundingClientRect();
    const box = row.getBoundingClientRect();
    const top = view.top + this.ruler.offsetHeight;
    if (box.top < top) this.root.scrollTop -= top - box.top;
    else if (box.bottom > view.bottom) this.root.scrollTop += box.bottom - view.bottom;
  }

  /** Alt with an arrow goes to a clip beside the focused one; Enter or Space selects it, Escape clears. */
  private clipKey(e: KeyboardEvent): void {
    const box = e.target instanceof HTMLElement && e.target.matches(".ed-clip") ? e.target : null;
    const clipId = box?.dataset.clip;
    if (!clipId || e.ctrlKey || e.metaKey) return;
    const direction = ALT_ARROWS[e.key];
    if (e.altKey && direction && !e.shiftKey) {
      e.preventDefault();
      const next = neighbourClip(this.page.view(), clipId, direction);
      if (next) this.focusClip(next);
    } else if (e.altKey) return;
    else if ((e.key === "Enter" || e.key === " ") && !e.shiftKey) {
      e.preventDefault();
      if (!e.repeat) this.page.select(clipId, true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      this.page.select(null, true);
    }
  }

  /** Tab into the clips lands on the clip under the playhead, or on the first one. */
  private entered(e: FocusEvent): void {
    const box = e.target instanceof HTMLElement && e.target.matches(".ed-clip") ? e.target : null;
    const clipId = box?.dataset.clip;
    if (!clipId) return;
    const found = findClip(this.page.view(), clipId);
    if (found) this.focusPlace = { trackId: found.track.id, start: found.clip.start };
    const from = e.relatedTarget instanceof HTMLElement ? e.relatedTarget : null;
    if (this.pressing || this.movingFocus || from?.matches(".ed-clip")) return;
    const entry = entryClip(this.page.view(), this.page.roundedPlayhead());
    if (entry && entry !== clipId) this.focusClip(entry);
  }

  /**
   * Boxes stay in the track's clip order, so reading the row reads the clips in time. Only boxes out
   * of place are moved: a box put back in the page is styled and laid out again.
   */
  private keepInOrder(drawn: DrawnRow, shown: EditorClip[]): void {
    let next = drawn.label.nextSibling;
    for (const clip of shown) {
      const box = drawn.boxes.get(clip.id)?.box;
      if (!box) continue;
      if (box === next) next = box.nextSibling;
      else drawn.row.insertBefore(box, next);
    }
  }

  /** The ruler's ticks and markers in the drawn stretch, made again only when one of them changed. */
  private drawRuler(project: EditorProject, frames: number): void {
    const { from, to } = this.drawnSpan;
    const zoom = this.page.zoom;
    const markers = project.markers.filter((m) => m.frame * zoom >= from && m.frame * zoom <= to);
    const drawnAs = JSON.stringify([from, to, zoom, frames, project.fps, markers]);
    if (drawnAs === this.rulerDrawnAs) return;
    this.rulerDrawnAs = drawnAs;
    const step = rulerStep(zoom, project.fps);
    const marks: HTMLElement[] = [this.corner];
    for (let f = Math.ceil(from / zoom / step) * step; f <= Math.min(frames, to / zoom); f += step) {
      const tick = el("span", { class: "ed-tick" }, [timecode(f, project.fps).slice(3, 8)]);
      tick.style.left = fromLabel(f * zoom);
      marks.push(tick);
    }
    for (const marker of markers) {
      const at = timecode(marker.frame, project.fps);
      const mark = el("span", {
        class: "ed-marker",
        title: marker.label || at,
        role: "img",
        "aria-label": marker.label ? `Marker ${marker.label} at ${at}` : `Marker at ${at}`,
      });
      mark.style.left = fromLabel(marker.frame * zoom);
      marks.push(mark);
    }
    this.ruler.replaceChildren(...marks);
  }

  /** Rebuilds the rows only when the tracks themselves changed (added, renamed, muted, locked). */
  private drawRows(project: EditorProject): void {
    const drawnAs = project.tracks.map((t) => `${t.id} ${t.kind} ${t.muted} ${t.locked} ${t.name}`).join("\n");
    if (drawnAs === this.rowsDrawnAs) return;
    this.rowsDrawnAs = drawnAs;
    for (const { row } of this.rows.values()) row.remove();
    this.rows = new Map();
    for (const track of project.tracks) {
      const flag = (name: "muted" | "locked", text: string, tip: string) =>
        el(
          "button",
          {
            type: "button",
            class: track[name] ? "ed-flag on" : "ed-flag",
            title: tip,
            "aria-label": `${tip} ${track.name}`,
            "data-flag": name,
            "aria-pressed": String(track[name]),
          },
          [text],
        );
      const label = el("div", { class: "ed-label" }, [
        el("span", { class: "ed-track-name" }, [track.name]),
        flag("muted", "M", "Mute"),
        flag("locked", "L", "Lock"),
      ]);
      const row = el("div", { class: `ed-row ed-row-${track.kind}`, "data-track": track.id }, [label]);
      this.inner.insertBefore(row, this.playheadLine);
      this.rows.set(track.id, { row, label, boxes: new Map() });
    }
  }

  /** A new box, as yet showing nothing: every field differs from what a clip shows. */
  private clipBox(kind: TrackKind): DrawnBox {
    const nameText = document.createTextNode("");
    const box = el("div", { class: `ed-clip ed-clip-${kind}`, role: "button", tabindex: -1 }, [
      el("span", { class: "ed-handle", "data-edge": "start" }),
      el("span", { class: "ed-clip-name" }, [nameText]),
      el("span", { class: "ed-handle", "data-edge": "end" }),
    ]);
    return { box, nameText, left: NaN, width: NaN, selected: false, name: "", label: "" };
  }

  /** Scrolling draws again once the view is halfway into the margin drawn past it. */
  private scrolled(): void {
    const { scrollLeft, clientWidth } = this.root;
    const { from, to } = this.drawnSpan;
    const near = (clientWidth * DRAWN_MARGIN) / 2;
    if ((from > 0 && scrollLeft < from + near) || scrollLeft + clientWidth > to - near) this.draw();
  }

  private playheadLeft(): string {
    return fromLabel(this.page.playhead * this.page.zoom);
  }

  /** Whether a drag's preview is drawn later in this frame. */
  previewPending(): boolean {
    return this.dragFrame !== 0;
  }

  /** Whether the line stands where the playhead is. */
  playheadInPlace(): boolean {
    return this.playheadAt === this.playheadLeft();
  }

  placePlayhead(): void {
    const left = this.playheadLeft();
    if (this.playheadAt === left) return;
    this.playheadAt = left;
    this.playheadLine.style.left = left;
  }

  /** While playing, keeps the playhead in sight by centring it when it nears an edge. */
  followPlayhead(): void {
    const labelWidth = this.labelPx;
    const x = labelWidth + this.page.playhead * this.page.zoom - this.root.scrollLeft;
    if (x > this.root.clientWidth - 40 || x < labelWidth)
      this.root.scrollLeft = labelWidth + this.page.playhead * this.page.zoom - this.root.clientWidth / 2;
  }

  /** Follows the label column's width as laid out; a hidden page leaves the last one. */
  private watchLabelWidth(): void {
    new ResizeObserver((entries) => {
      const width = entries[entries.length - 1]?.borderBoxSize[0]?.inlineSize ?? 0;
      if (width === 0 || width === this.labelPx) return;
      this.labelPx = width;
      this.root.style.setProperty("--ed-label-w", `${width}px`);
    }).observe(this.corner);
  }

  private frameAt(clientX: number): number {
    const box = this.root.getBoundingClientRect();
    return (clientX - box.left + this.root.scrollLeft - this.labelPx) / this.page.zoom;
  }

  private trackAt(clientY: number): string | undefined {
    for (const row of this.root.querySelectorAll<HTMLElement>(".ed-row")) {
      const box = row.getBoundingClientRect();
      if (clientY >= box.top && clientY < box.bottom) return row.dataset.track;
    }
    return undefined;
  }

  private snapPoints(leaveOut: string[]): number[] {
    return snapPoints(this.page.history.current, leaveOut, this.page.roundedPlayhead());
  }

  private snapped(value: number, points: readonly number[]): number {
    return snapFrame(value, points, snapTolerance(this.page.zoom));
  }

  private scrubTo(clientX: number): void {
    const end = timelineEnd(this.page.history.current);
    this.page.seek(Math.min(end, Math.max(0, Math.round(this.frameAt(clientX)))));
  }

  wire(): void {
    this.watchLabelWidth();
    this.root.addEventListener("scroll", () => this.scrolled(), { passive: true });
    window.addEventListener("resize", () => this.scrolled());
    this.root.addEventListener("pointerdown", (e) => this.press(e));
    this.root.addEventListener("keydown", (e) => this.clipKey(e));
    this.root.addEventListener("focusin", (e) => this.entered(e));
    this.root.addEventListener("pointermove", (e) => this.move(e));
    this.root.addEventListener("pointerup", (e) => this.release(e));
    this.root.addEventListener("pointercancel", () => {
      this.pressing = false;
      this.drag = null;
      this.dragAt = null;
      this.scrubbing = false;
      this.page.setPreview(null);
    });
    this.root.addEventListener("dragover", (e) => {
      if (e.dataTransfer?.types.includes(ASSET_DRAG_TYPE) && (e.target as Element).closest(".ed-row")) {
        e.preventDefault();
        e.dataTransfer.dropEffect = "copy";
      }
    });
    this.root.addEventListener("drop", (e) => {
      const row = (e.target as Element).closest<HTMLElement>(".ed-row");
      const assetId = e.dataTransfer?.getData(ASSET_DRAG_TYPE);
      if (!row?.dataset.track || !assetId) return;
      e.preventDefault();
      const frame = Math.max(0, Math.round(this.snapped(this.frameAt(e.clientX), this.snapPoints([]))));
      const trackId = row.dataset.track;
      this.page.run((p) => placeClip(p, trackId, assetId, frame).project, "place");
    });
    this.root.addEventListener(
      "wheel",
      (e) => {
        if (!e.ctrlKey) return;
        e.preventDefault();
        this.page.setZoom(e.deltaY < 0 ? this.page.zoom * 1.15 : this.page.zoom / 1.15);
      },
      { passive: false },
    );
  }

  private press(e: PointerEvent): void {
    if (e.button !== 0) return;
    this.pressing = true;
    const target = e.target as Element;
    const flag = target.closest<HTMLElement>("button[data-flag]");
    if (flag) {
      const trackId = flag.closest<HTMLElement>(".ed-row")?.dataset.track;
      const field = flag.dataset.flag as "muted" | "locked";
      const track = this.page.history.current.tracks.find((t) => t.id === trackId);
      if (track) this.page.run((p) => setTrackProps(p, track.id, { [field]: !track[field] }), FLAG_STEPS[field]);
      return;
    }
    if (target.closest(".ed-label")) return;
    const box = target.closest<HTMLElement>(".ed-clip");
    this.root.setPointerCapture(e.pointerId);
    if (box?.dataset.clip) {
      const edge = target.closest<HTMLElement>(".ed-handle")?.dataset.edge;
      this.drag = {
        clipId: box.dataset.clip,
        edge: edge === "start" || edge === "end" ? edge : null,
        x0: e.clientX,
        y0: e.clientY,
        from: this.page.history.current,
        moved: false,
      };
      this.page.select(box.dataset.clip);
      return;
    }
    this.page.select(null);
    this.scrubbing = true;
    this.scrubTo(e.clientX);
  }

  private move(e: PointerEvent): void {
    if (this.scrubbing) {
      this.scrubTo(e.clientX);
      return;
    }
    if (!this.drag) return;
    // A preview is a whole project: made once a frame from where the pointer is last.
    this.dragAt = { clientX: e.clientX, clientY: e.clientY };
    if (this.dragFrame === 0)
      this.dragFrame = requestAnimationFrame(() => {
        this.dragFrame = 0;
        this.followDrag();
      });
  }

  /** Makes the preview for where the pointer is last; `draw` false leaves the timeline to the caller. */
  private followDrag(draw = true): void {
    const drag = this.drag;
    const at = this.dragAt;
    this.dragAt = null;
    if (!drag || !at) return;
    const dx = at.clientX - drag.x0;
    if (!drag.moved && Math.abs(dx) < DRAG_THRESHOLD && Math.abs(at.clientY - drag.y0) < DRAG_THRESHOLD) return;
    drag.moved = true;
    const found = findClip(drag.from, drag.clipId);
    if (!found) return;
    const shift = dx / this.page.zoom;
    drag.snaps ??= this.snapPoints([drag.clipId]);
    try {
      if (drag.edge) {
        const edgeFrame = drag.edge === "start" ? found.clip.start : clipEnd(found.clip);
        const to = Math.round(this.snapped(edgeFrame + shift, drag.snaps));
        this.page.setPreview(trimClip(drag.from, drag.clipId, drag.edge, to), draw);
      } else {
        const to = Math.max(0, Math.round(this.snapped(found.clip.start + shift, drag.snaps)));
        const trackId = this.trackAt(at.clientY) ?? found.track.id;
        this.page.setPreview(moveClip(drag.from, drag.clipId, trackId, to), draw);
      }
    } catch {
      this.page.setPreview(null);
    }
  }

  private release(_e: PointerEvent): void {
    this.pressing = false;
    this.scrubbing = false;
    // A move not yet drawn still counts: the clip lands where the pointer was let go, drawn once by
    // the commit.
    this.followDrag(false);
    const drag = this.drag;
    this.drag = null;
    if (!drag) return;
    const preview = this.page.preview;
    if (drag.moved && preview) this.page.commit(preview, drag.edge ? "trim" : "move");
    else this.page.setPreview(null);
  }
}
