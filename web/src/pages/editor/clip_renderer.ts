// What the viewer draws its pictures through. The graded renderer (WebGL2) is the one in use; this
// canvas one draws every clip with its grade left neutral, where WebGL2 is missing.
import type { ClipGrade, EditorClip, HdrTransfer } from "../../editor/project";

export interface ClipPicture {
  clip: EditorClip;
  grade: ClipGrade;
  /** How an HDR source's levels are coded: its picture is tone-mapped as the export maps it. */
  transfer?: HdrTransfer;
  source: HTMLImageElement | HTMLVideoElement;
  x: number;
  y: number;
  width: number;
  height: number;
  opacity: number;
}

export interface ClipRenderer {
  /** Sizes the picture and clears it to black. */
  begin(width: number, height: number): void;
  draw(picture: ClipPicture): void;
  /** Whether everything since `begin` was drawn as it will stay (no context coming back, no LUT loading). */
  whole(): boolean;
  /** Frees what the renderer holds while the page does not draw; the next `begin` takes it back. */
  release(): void;
}

export class NeutralRenderer implements ClipRenderer {
  private readonly context: CanvasRenderingContext2D | null;

  constructor(private readonly canvas: HTMLCanvasElement) {
    this.context = canvas.getContext("2d");
  }

  begin(width: number, height: number): void {
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    const c = this.context;
    if (!c) return;
    c.globalAlpha = 1;
    c.fillStyle = "#000";
    c.fillRect(0, 0, width, height);
  }

  draw(p: ClipPicture): void {
    const c = this.context;
    if (!c) return;
    c.globalAlpha = Math.min(1, Math.max(0, p.opacity));
    c.drawImage(p.source, p.x, p.y, p.width, p.height);
    c.globalAlpha = 1;
  }

  whole(): boolean {
    return true;
  }

  release(): void {}
}
