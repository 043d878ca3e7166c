// Playback rules of the transport: rates, the timecode, and how far a frame of time moves the playhead.

export interface PlayState {
  playing: boolean;
  rate: number;
  playhead: number;
}

/** Play in a direction: again in the same direction doubles, past 8 either way back to 1. */
export function playAt(state: PlayState, direction: 1 | -1, end: number): PlayState {
  if (end <= 0) return state;
  let rate: number = direction;
  if (state.playing && Math.sign(state.rate) === direction) {
    rate = state.rate * 2;
    if (Math.abs(rate) > 8) rate = direction;
  }
  const playhead = direction > 0 && !state.playing && state.playhead >= end ? 0 : state.playhead;
  return { playing: true, rate, playhead };
}

/** One animation frame of playback; stops at either end of the timeline. */
export function advance(state: PlayState, elapsedSeconds: number, fps: number, end: number): PlayState {
  if (!state.playing) return state;
  const playhead = state.playhead + Math.min(elapsedSeconds, 0.25) * fps * state.rate;
  if (state.rate > 0 && playhead >= end) return { playing: false, rate: 1, playhead: end };
  if (state.rate < 0 && playhead <= 0) return { playing: false, rate: 1, playhead: 0 };
  return { ...state, playhead };
}

const two = (n: number) => String(Math.floor(n)).padStart(2, "0");

export function timecode(frame: number, fps: number): string {
  const f = Math.max(0, Math.round(frame));
  const per = Math.max(1, Math.round(fps));
  const s = Math.floor(f / per);
  return `${two(s / 3600)}:${two((s / 60) % 60)}:${two(s % 60)}:${two(f % per)}`;
}

/** The ruler's tick spacing in frames: a second, five or fifteen, whichever leaves 60 pixels. */
export function rulerStep(zoom: number, fps: number): number {
  if (zoom * fps >= 60) return fps;
  if (zoom * fps * 5 >= 60) return 5 * fps;
  return 15 * fps;
}

export function snapTolerance(zoom: number): number {
  return Math.max(2, 8 / zoom);
}
