import { describe, expect, it } from "vitest";
import { addAsset, placeClip, setClipProps, setClipSpeed, setTrackProps, trimClip } from "./edit_ops";
import { atempoChain, buildTimelineExport, gradeFilters, windowMaskExpr } from "./export_graph";
import { filterOptionValue } from "./filter_escape";
import { formatNumber } from "./number_text";
import { defaultWindow, newProject, normalizeGrade, type EditorProject } from "./project";

// a5: 2 s video with sound, a6: image, a7: 3 s audio.
function base(): EditorProject {
  let p = newProject();
  p = addAsset(p, "/m/clip.mp4", "clip.mp4", "video", 2, 1920, 1080, 24, true).project;
  p = addAsset(p, "/m/still.png", "still.png", "image", 0, 800, 600, 24, false).project;
  return addAsset(p, "/m/tone.wav", "tone.wav", "audio", 3, 0, 0, 24, true).project;
}

function place(p: EditorProject, track: string, asset: string, frame: number): EditorProject {
  return placeClip(p, track, asset, frame).project;
}

const OUT = "/out/film.mp4";

describe("buildTimelineExport", () => {
  it("builds the whole request for one video clip with its sound", () => {
    const request = buildTimelineExport(place(base(), "t1", "a5", 0), { out: OUT });
    expect(request.seconds).toBe(2);
    expect(request.filter).toBe(
      [
        "color=c=black:s=1920x1080:r=24:d=2,format=yuv420p[base0]",
        "[0:v]setpts=PTS/1,fps=24:start_time=0,scale=1920:1080:force_original_aspect_ratio=decrease,format=yuva420p," +
          "pad=1920:1080:x='2*floor(trunc((ow-iw)/2)/2)':y='2*floor(trunc((oh-ih)/2)/2)':color=black@0,setsar=1," +
          "tpad=stop=-1:color=black@0,trim=end_frame=48[v0_0]",
        "[1:a]aformat=sample_rates=48000:channel_layouts=stereo,aresample=async=1:first_pts=0,apad,atrim=end_sample=96000[a1_0]",
        "[v0_0]concat=n=1:v=1:a=0,setpts=N/(24*TB)[lane0]",
        "[base0][lane0]overlay=eof_action=pass:format=yuv420[base1]",
        "[base1]format=yuv420p[vout]",
        "[a1_0]concat=n=1:v=0:a=1,asetpts=N/SR/TB[alane0]",
        "anullsrc=r=48000:cl=stereo,atrim=0:2[bed]",
        "[bed][alane0]amix=inputs=2:duration=first:normalize=0,atrim=0:2[aout]",
      ].join(";\n"),
    );
    expect(request.args).toEqual([
      "-y",
      "-hide_banner",
      "-nostats",
      "-ss",
      "0",
      "-t",
      "2.04167",
      "-threads",
      "4",
      "-i",
      "file:/m/clip.mp4",
      "-ss",
      "0",
      "-t",
      "2.04167",
      "-i",
      "file:/m/clip.mp4",
      "-filter_complex_script",
      "@FILTER@",
      "-map",
      "[vout]",
      "-map",
      "[aout]",
      "-r",
      "24",
      "-color_primaries",
      "bt709",
      "-color_trc",
      "bt709",
      "-c:a",
      "aac",
      "-b:a",
      "256k",
      "-ar",
      "48000",
      "-movflags",
      "+faststart",
      "-t",
      "2",
      "-progress",
      "pipe:1",
      OUT,
    ]);
  });

  it("reads the covered source length of a sped-up clip and tempo-shifts its sound", () => {
    const p = setClipSpeed(place(base(), "t1", "a5", 0), "c9", 0.5);
    const { args, filter } = buildTimelineExport(trimClip(p, "c9", "start", 12), { out: OUT });
    // The input is read one frame past the clip, so its last frame is never missing; its picture
    // is decoded on a few threads, its sound on one.
    expect(args.slice(3, 11)).toEqual(["-ss", "0.25", "-t", "1.77083", "-threads", "4", "-i", "file:/m/clip.mp4"]);
    expect(args.slice(11, 17)).toEqual(["-ss", "0.25", "-t", "1.77083", "-i", "file:/m/clip.mp4"]);
    expect(filter).toContain("setpts=PTS/0.5,");
    expect(filter).toContain(
      "[1:a]aformat=sample_rates=48000:channel_layouts=stereo,aresample=async=1:first_pts=0,atempo=0.5,apad,atrim=end_sample=168000[a1_0]",
    );
    // Half a second of silence before it.
    expect(filter).toContain("anullsrc=r=48000:cl=stereo,atrim=end_sample=24000[q0_0]");
    expect(filter).toContain("[q0_0][a1_0]concat=n=2:v=0:a=1,asetpts=N/SR/TB[alane0]");
  });

  it("keeps a sped-up still on screen for its whole length", () => {
    let p = place(base(), "t2", "a6", 24);
    p = trimClip(p, "c8", "end", 72);
    p = setClipSpeed(p, "c8", 2);
    const { args, filter } = buildTimelineExport(p, { out: OUT });
    // Read once, its one frame is repeated for as long as the clip takes it.
    expect(args.slice(3, 7)).toEqual(["-threads", "4", "-i", "file:/m/still.png"]);
    // It waits 24 clear frames, then shows its 24.
    expect(filter).toContain("color=c=black@0:s=1920x1080:r=24,format=yuva420p,trim=end_frame=24[c0_0]");
    expect(filter).toMatch(
      /^\[0:v\]scale=[^;]*,setsar=1,loop=loop=-1:size=1,setpts=N\/\(24\*TB\),trim=end_frame=24\[v0_0\];$/m,
    );
    expect(filter).toContain("[c0_0][v0_0]concat=n=2:v=1:a=0");
  });

  it("lays the first video track on top and leaves muted tracks out while locked ones export", () => {
    let p = place(base(), "t2", "a6", 0);
    p = place(p, "t1", "a5", 0);
    p = setTrackProps(p, "t3", { muted: true });
    p = setTrackProps(p, "t2", { locked: true });
    p = place(p, "t4", "a7", 36);
    const { args, filter } = buildTimelineExport(p, { out: OUT });
    // V2's still is laid first, V1's clip over it.
    expect(filter).toMatch(/\n\[v0_0\]concat[^;]*\[lane0\];\n\[base0\]\[lane0\]overlay/);
    expect(filter).toMatch(/\n\[v1_0\]concat[^;]*\[lane1\];\n\[base1\]\[lane1\]overlay/);
    expect(args.filter((a) => a.startsWith("file:"))).toEqual([
      "file:/m/still.png",
      "file:/m/clip.mp4",
      "file:/m/tone.wav",
    ]);
    expect(filter).toContain("anullsrc=r=48000:cl=stereo,atrim=end_sample=72000[q0_0]");
    expect(filter).toContain("[q0_0][a2_0]concat=n=2:v=0:a=1");
    expect(filter).toContain("[bed][alane0]amix=inputs=2");
  });

  it("exports a black picture for a timeline of sound only, and a silent bed alone when nothing is audible", () => {
    const sound = buildTimelineExport(place(base(), "t3", "a7", 0), { out: OUT });
    expect(sound.filter).toContain("color=c=black:s=1920x1080:r=24:d=3,format=yuv420p[base0]");
    expect(sound.filter).toContain("[base0]format=yuv420p[vout]");
    expect(sound.filter).not.toContain("overlay");
    expect(sound.filter).toContain("aresample=async=1:first_pts=0,apad,atrim=end_sample=144000[a0_0]");
    const silent = buildTimelineExport(place(base(), "t1", "a6", 0), { out: OUT });
    expect(silent.filter).toContain("[bed]amix=inputs=1:duration=first");
  });

  it("writes transform, opacity and fades in timeline seconds", () => {
    let p = place(base(), "t1", "a6", 0);
    p = setClipProps(p, "c8", { fadeIn: 12, fadeOut: 24, transform: { scale: 0.5, x: -0.25, y: 0.1, opacity: 0.8 } });
    const { filter } = buildTimelineExport(p, { out: OUT });
    // Read fitted but not framed, it is scaled as the whole frame would be and framed at that size.
    expect(filter).toContain(
      "[0:v]scale=1920:1080:force_original_aspect_ratio=decrease,loop=loop=-1:size=1,setpts=N/(24*TB)[v0_0]",
    );
    expect(filter).toContain(
      "[v0_0]setpts=PTS-STARTPTS,scale=threads=1,format=rgba,colorchannelmixer=aa=0.8,scale=threads=1,format=yuva420p," +
        "scale=trunc(iw*960/1920/2)*2:trunc(ih*540/1080/2)*2:threads=1,format=yuva420p,pad=960:540:" +
        "x='2*floor(trunc((ow-iw)/2)/2)':y='2*floor(trunc((oh-ih)/2)/2)':color=black@0,setsar=1," +
        "fade=t=in:st=0:d=0.5:alpha=1,fade=t=out:st=4:d=1:alpha=1,tpad=stop=-1:color=black@0,trim=end_frame=120[v0]",
    );
    // Its lane is that size and laid once where the move puts it.
    expect(filter).toContain("[v0]concat=n=1:v=1:a=0,setpts=N/(24*TB)[lane0]");
    expect(filter).toContain(
      "[base0][lane0]overlay=x='(W-w)/2+-480':y='(H-h)/2+108':eof_action=pass:format=yuv420[base1]",
    );
  });

  it("joins a lane's clips by where they show, each place into one picture of its size", () => {
    // On V1: moved, whole, moved the same way, moved elsewhere; the gaps before each are its layer's.
    let p = base();
    for (const frame of [0, 24, 48, 72]) p = place(p, "t1", "a6", frame);
    p = p.tracks[0]!.clips.reduce((q, clip) => trimClip(q, clip.id, "end", clip.start + 24), p);
    const [a, , c, d] = p.tracks[0]!.clips.map((clip) => clip.id);
    const moves = [
      [a, { scale: 0.5, x: 0.25 }],
      [c, { scale: 0.5, x: 0.25 }],
      [d, { scale: 0.5 }],
    ] as const;
    for (const [id, transform] of moves) p = setClipProps(p, id!, { transform });
    const { filter, args } = buildTimelineExport(p, { out: OUT });
    expect(args.filter((x) => x === "-i")).toHaveLength(2);
    const layers = filter.split(";\n").filter((chain) => chain.includes("concat="));
    expect(layers).toEqual([
      "[v1_0][c0_0][v1_1]concat=n=3:v=1:a=0,setpts=N/(24*TB)[lane0]",
      "[c1_0][v0_0]concat=n=2:v=1:a=0,setpts=N/(24*TB)[lane1]",
      "[c2_0][v1_2]concat=n=2:v=1:a=0,setpts=N/(24*TB)[lane2]",
    ]);
    // The clips shown at half size read one input, scaled and framed at that size once for all three.
    expect(filter).toContain(
      "scale=1920:1080:force_original_aspect_ratio=decrease,scale=trunc(iw*960/1920/2)*2:trunc(ih*540/1080/2)*2:threads=1," +
        "format=yuva420p,pad=960:540:",
    );
    expect(filter).toContain("trim=end_frame=72,segment=frames='24|48'[v1_0][v1_1][v1_2]");
    expect(filter).toContain("color=c=black@0:s=960x540:r=24,format=yuva420p,trim=end_frame=24[c0_0]");
    expect(filter).toContain("color=c=black@0:s=1920x1080:r=24,format=yuva420p,trim=end_frame=24[c1_0]");
    expect(filter).toContain("color=c=black@0:s=960x540:r=24,format=yuva420p,trim=end_frame=72[c2_0]");
    expect(filter).toContain(
      "[base0][lane0]overlay=x='(W-w)/2+480':y='(H-h)/2+0':eof_action=pass:format=yuv420[base1]",
    );
    expect(filter).toContain("[base1][lane1]overlay=eof_action=pass:format=yuv420[base2]");
    expect(filter).toContain("[base2][lane2]overlay=x='(W-w)/2+0':y='(H-h)/2+0':eof_action=pass:format=yuv420[base3]");
  });

  it("writes volume and sound fades", () => {
    const p = setClipProps(place(base(), "t3", "a7", 0), "c8", { volume: 1.5, fadeIn: 6, fadeOut: 12 });
    expect(buildTimelineExport(p, { out: OUT }).filter).toContain(
      "[a0_0]volume=1.5,asetpts=PTS-STARTPTS,afade=t=in:st=0:d=0.25,afade=t=out:st=2.5:d=0.5[a0]",
    );
  });

  it("decodes each picture on fewer threads the more pictures are open at once", () => {
    // Clips of as many files end to end on V1, each file read by an input of its own.
    const table: [number, string][] = [
      [1, "4"],
      [8, "4"],
      [9, "3"],
      [16, "2"],
      [26, "1"],
    ];
    for (const [files, threads] of table) {
      let p = newProject();
      for (let k = 0; k < files; k++) {
        const added = addAsset(p, `/m/take${k}.mp4`, `take${k}.mp4`, "video", 2, 1920, 1080, 24, false);
        p = placeClip(added.project, "t1", added.assetId, k * 48).project;
      }
      const { args } = buildTimelineExport(p, { out: OUT });
      const given = args.flatMap((arg, i) => (arg === "-threads" ? [args[i + 1]] : []));
      expect(given, `${files} files`).toEqual(Array<string>(files).fill(threads));
    }
  });

  it("leaves the encoder to the program and keeps the placeholder where the script goes", () => {
    const { args } = buildTimelineExport(place(base(), "t1", "a6", 0), { out: OUT });
    expect(args).not.toContain("-c:v");
    expect(args[args.indexOf("-filter_complex_script") + 1]).toBe("@FILTER@");
    expect(args.at(-1)).toBe(OUT);
  });

  it("refuses an empty timeline and leaves the output's name as it is", () => {
    expect(() => buildTimelineExport(base(), { out: OUT })).toThrow("Nothing on the timeline to export.");
    const p = place(base(), "t1", "a5", 0);
    // Case and a backslash are letters of a name.
    for (const out of ["/m/Clip.mp4", "/m/CLIP.MP4", "/m\\clip.mp4", "\\m\\clip.mp4"])
      expect(buildTimelineExport(p, { out }).args.at(-1)).toBe(out);
  });

  it("formats every number itself, so text in a numeric field cannot reach the graph", () => {
    const p = place(base(), "t1", "a5", 0);
    const clip = p.tracks[0]!.clips[0]!;
    (clip as unknown as Record<string, unknown>).speed = "1[x];movie=/etc/passwd[y];[x][y]overlay";
    expect(() => buildTimelineExport(p, { out: OUT })).toThrow("not a usable number");
    expect(() => buildTimelineExport(place(base(), "t1", "a5", 0), { out: OUT, audioBitrate: "256k -f null" })).toThrow(
      "bit rate",
    );
  });
});

describe("grades in the graph", () => {
  it("gives a neutral grade no filter, even with its window moved or switched on", () => {
    expect(gradeFilters(normalizeGrade(undefined))).toEqual([]);
    expect(gradeFilters(normalizeGrade({ win: { ...defaultWindow(), on: true, x: 0.2 } }))).toEqual([]);
  });

  it("bakes the transfer into 17 curve points and adds hue and LUT filters", () => {
    const filters = gradeFilters(normalizeGrade({ gain: 0.5, saturation: 1.2, hue: 30, lut: "C:\\LUTs\\it's.cube" }));
    expect(filters).toHaveLength(3);
    const red = /^curves=r='([^']*)'/.exec(filters[0] ?? "")?.[1]?.split(" ");
    expect(red).toHaveLength(17);
    expect(red?.[16]).toBe("1/0.5");
    expect(red?.[8]).toBe("0.5/0.25");
    expect(filters[1]).toBe("hue=h=30:s=1.2");
    expect(filters[2]).toBe("lut3d=file='C\\:\\\\LUTs\\\\it\\'\\''s.cube'");
  });

  it("splits a windowed clip into the graded and ungraded picture merged through the oval mask", () => {
    let p = place(base(), "t1", "a6", 0);
    p = setClipProps(p, "c8", { grade: { exposure: 1, win: { ...defaultWindow(), on: true, invert: true } } });
    const chains = buildTimelineExport(p, { out: OUT }).filter.split(";\n");
    // Its input is fitted but not framed, so the oval sits in the clip's own picture.
    expect(chains[1]).toBe(
      "[0:v]scale=1920:1080:force_original_aspect_ratio=decrease,loop=loop=-1:size=1,setpts=N/(24*TB)[v0_0]",
    );
    chains.splice(1, 1);
    expect(chains[1]).toBe("[v0_0]setpts=PTS-STARTPTS,scale=threads=1,format=gbrp,split=3[wa0][wb0][wc0]");
    expect(chains[2]).toMatch(/^\[wb0\]curves=.*,format=gbrp\[wg0\]$/);
    const mask = windowMaskExpr({ ...defaultWindow(), invert: true });
    expect(chains[3]).toBe(`[wc0]geq=r='${mask}':g='${mask}':b='${mask}'[wm0]`);
    expect(chains[4]).toBe("[wa0][wg0][wm0]maskedmerge[wd0]");
    // Not padded at its input, it is padded clear once framed.
    expect(chains[5]).toMatch(
      /^\[wd0\]scale=threads=1,format=yuva420p,pad=[^;]*,tpad=stop=-1:color=black@0,trim=end_frame=120\[v0\]$/,
    );
  });

  it("writes the window mask with four decimals and radii of at least 0.01", () => {
    expect(windowMaskExpr({ on: true, x: 1 / 3, y: 0.5, rx: 0, ry: 0.3, soft: 0.4, invert: false })).toBe(
      "255*clip((1-hypot((X/W-0.3333)/0.01,(Y/H-0.5)/0.3))/0.4,0,1)",
    );
    expect(windowMaskExpr({ ...defaultWindow(), invert: true })).toBe(
      "255*(1-clip((1-hypot((X/W-0.5)/0.3,(Y/H-0.5)/0.3))/0.4,0,1))",
    );
  });
});

describe("small writers", () => {
  it.each([
    [8, ["atempo=2", "atempo=2", "atempo=2"]],
    [0.25, ["atempo=0.5", "atempo=0.5"]],
    [3, ["atempo=2", "atempo=1.5"]],
    [0.1, ["atempo=0.5", "atempo=0.5", "atempo=0.5", "atempo=0.8"]],
    [1, []],
  ])("tempo chain for speed %f", (speed, chain) => {
    expect(atempoChain(speed)).toEqual(chain);
  });

  it("writes numbers in the shortest plain form and refuses what is not a number", () => {
    expect([1, 0.5, 1 / 3, -2.5, 1e-7, 120000.000001, -0.000001].map((v) => formatNumber(v))).toEqual([
      "1",
      "0.5",
      "0.33333",
      "-2.5",
      "0",
      "120000",
      "0",
    ]);
    for (const bad of [Number.NaN, Infinity, 1e21, "3" as unknown as number]) expect(() => formatNumber(bad)).toThrow();
  });

  it("escapes option values for the option parser and then the graph parser", () => {
    expect(filterOptionValue("/a/b.cube")).toBe("'/a/b.cube'");
    expect(filterOptionValue("x:y")).toBe("'x\\:y'");
    expect(filterOptionValue("it's")).toBe("'it\\'\\''s'");
    expect(filterOptionValue("a,b;[c] d")).toBe("'a,b;[c]\\ d'");
  });
});
