// The viewer drawn with WebGL2, one pass per clip with its grade (WebKitGTK's canvas has no
// filters). The context and everything on it are given up while the page does not draw, and
// rebuilt after a loss.
import { lutLoading, previewLut, type CubeLut } from "../../editor/cube_lut";
import type { ClipPicture, ClipRenderer } from "./clip_renderer";
import { gradePass, lutBytes, lutDomain, type GradePass } from "./grade_pass";
import { FRAGMENT_SHADER, TABLE_SAMPLES, TRANSFER_CODES, VERTEX_SHADER } from "./grade_shader";
import { HostFailure } from "../../host/bridge";

const UNIFORMS = [
  "u_rect",
  "u_canvas",
  "u_picture",
  "u_table",
  "u_lut",
  "u_graded",
  "u_use_lut",
  "u_window",
  "u_invert",
  "u_matrix",
  "u_lut_min",
  "u_lut_scale",
  "u_lut_size",
  "u_centre",
  "u_radius",
  "u_soft",
  "u_opacity",
  "u_transfer",
] as const;
type Uniform = (typeof UNIFORMS)[number];

interface ClipEntry {
  picture: WebGLTexture;
  /** The still uploaded into `picture`; videos are uploaded on every frame. */
  still: HTMLImageElement | null;
  table: WebGLTexture;
  key: string;
  pass: GradePass;
}

interface GlState {
  program: WebGLProgram;
  vao: WebGLVertexArrayObject;
  uniforms: Record<Uniform, WebGLUniformLocation | null>;
  clips: Map<string, ClipEntry>;
  luts: Map<CubeLut, WebGLTexture>;
  drawn: Set<string>;
  lutsDrawn: Set<CubeLut>;
}

function compile(gl: WebGL2RenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type);
  if (!shader) throw new HostFailure("WebGL could not make a shader", "unsupported");
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
    const log = gl.getShaderInfoLog(shader);
    gl.deleteShader(shader);
    throw new HostFailure(`grade shader: ${log ?? "did not compile"}`, "unsupported");
  }
  return shader;
}

function link(gl: WebGL2RenderingContext): WebGLProgram {
  const program = gl.createProgram();
  const vertex = compile(gl, gl.VERTEX_SHADER, VERTEX_SHADER);
  const fragment = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT_SHADER);
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  // The program keeps what it needs; the shaders can go.
  gl.deleteShader(vertex);
  gl.deleteShader(fragment);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
    const log = gl.getProgramInfoLog(program);
    gl.deleteProgram(program);
    throw new HostFailure(`grade program: ${log ?? "did not link"}`, "unsupported");
  }
  return program;
}

function texture(gl: WebGL2RenderingContext, target: number, filter: number): WebGLTexture {
  const t = gl.createTexture();
  gl.bindTexture(target, t);
  gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, filter);
  gl.texParameteri(target, gl.TEXTURE_MAG_FILTER, filter);
  gl.texParameteri(target, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(target, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  if (target === gl.TEXTURE_3D) gl.texParameteri(target, gl.TEXTURE_WRAP_R, gl.CLAMP_TO_EDGE);
  return t;
}

export class GradedRenderer implements ClipRenderer {
  private state: GlState | null = null;
  /** The context was given up by `release` and is to be asked back. */
  private suspended = false;
  private lossSeen = false;
  private restoring = false;
  private width = 0;
  private height = 0;
  /** The frame lacks something that is on its way: the context, or a LUT being read. */
  private missing = false;

  private constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly gl: WebGL2RenderingContext,
    private readonly lose: WEBGL_lose_context | null,
  ) {
    canvas.addEventListener("webglcontextlost", (e) => {
      // Without this the context is never given back.
      e.preventDefault();
      this.state = null;
      this.lossSeen = true;
    });
    canvas.addEventListener("webglcontextrestored", () => {
      this.suspended = false;
      this.lossSeen = false;
      this.restoring = false;
    });
  }

  /** A renderer on the canvas, or null where WebGL2 is missing. */
  static create(canvas: HTMLCanvasElement): GradedRenderer | null {
    const gl = canvas.getContext("webgl2", {
      alpha: false,
      antialias: false,
      depth: false,
      stencil: false,
      // The scopes and the tests read the picture after it was presented.
      preserveDrawingBuffer: true,
    });
    return gl ? new GradedRenderer(canvas, gl, gl.getExtension("WEBGL_lose_context")) : null;
  }

  begin(width: number, height: number): void {
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.width = width;
    this.height = height;
    const gl = this.gl;
    this.missing = gl.isContextLost();
    if (this.missing) {
      if (this.suspended && this.lossSeen && !this.restoring && this.lose) {
        this.restoring = true;
        this.lose.restoreContext();
      }
      return;
    }
    if (!this.state) this.state = this.build();
    this.forgetUndrawn(this.state);
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }

  draw(p: ClipPicture): void {
    const state = this.state;
    if (!state || this.gl.isContextLost()) return;
    const gl = this.gl;
    const entry = this.entry(state, p);
    state.drawn.add(p.clip.id);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, entry.picture);
    if (entry.still !== p.source) {
      try {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, p.source);
      } catch {
        // A picture the page may not read (no CORS answer) is left out rather than stopping the frame.
        return;
      }
      entry.still = p.source instanceof HTMLImageElement ? p.source : null;
    }
    const u = state.uniforms;
    const { pass } = entry;
    gl.useProgram(state.program);
    gl.bindVertexArray(state.vao);
    gl.uniform4f(u.u_rect, p.x, p.y, p.width, p.height);
    gl.uniform2f(u.u_canvas, this.width, this.height);
    gl.uniform1f(u.u_opacity, Math.min(1, Math.max(0, p.opacity)));
    gl.uniform1i(u.u_graded, pass.graded ? 1 : 0);
    gl.uniform1i(u.u_transfer, TRANSFER_CODES[p.transfer ?? "sdr"]);
    gl.uniformMatrix3fv(u.u_matrix, true, pass.matrix);
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, entry.table);
    const lut = pass.graded && p.grade.lut !== "" ? previewLut(p.grade.lut) : undefined;
    if (pass.graded && p.grade.lut !== "" && !lut && lutLoading(p.grade.lut)) this.missing = true;
    gl.uniform1i(u.u_use_lut, lut ? 1 : 0);
    gl.activeTexture(gl.TEXTURE2);
    gl.bindTexture(gl.TEXTURE_3D, lut ? this.lutTexture(state, lut) : null);
    if (lut) {
      const { min, scale } = lutDomain(lut);
      gl.uniform3fv(u.u_lut_min, min);
      gl.uniform3fv(u.u_lut_scale, scale);
      gl.uniform1f(u.u_lut_size, lut.size);
    }
    const win = pass.window;
    gl.uniform1i(u.u_window, win ? 1 : 0);
    if (win) {
      gl.uniform2fv(u.u_centre, win.centre);
      gl.uniform2fv(u.u_radius, win.radius);
      gl.uniform1f(u.u_soft, win.soft);
      gl.uniform1i(u.u_invert, win.invert ? 1 : 0);
    }
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  whole(): boolean {
    return !this.missing && !this.gl.isContextLost();
  }

  release(): void {
    const state = this.state;
    this.state = null;
    if (!state || this.gl.isContextLost()) return;
    const gl = this.gl;
    for (const entry of state.clips.values()) this.deleteEntry(entry);
    for (const t of state.luts.values()) gl.deleteTexture(t);
    gl.deleteVertexArray(state.vao);
    gl.deleteProgram(state.program);
    if (this.lose) {
      this.suspended = true;
      this.lose.loseContext();
    }
  }

  private build(): GlState {
    const gl = this.gl;
    const program = link(gl);
    const uniforms = Object.fromEntries(UNIFORMS.map((name) => [name, gl.getUniformLocation(program, name)])) as Record<
      Uniform,
      WebGLUniformLocation | null
    >;
    gl.useProgram(program);
    gl.uniform1i(uniforms.u_picture, 0);
    gl.uniform1i(uniforms.u_table, 1);
    gl.uniform1i(uniforms.u_lut, 2);
    // Pictures as the files hold them, the same bytes ffmpeg reads; LUT rows of 3-byte texels.
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    return {
      program,
      vao: gl.createVertexArray(),
      uniforms,
      clips: new Map(),
      luts: new Map(),
      drawn: new Set(),
      lutsDrawn: new Set(),
    };
  }

  /** Clips and LUTs not drawn in the last frame give their textures back. */
  private forgetUndrawn(state: GlState): void {
    for (const [id, entry] of state.clips) {
      if (state.drawn.has(id)) continue;
      this.deleteEntry(entry);
      state.clips.delete(id);
    }
    for (const [lut, t] of state.luts) {
      if (state.lutsDrawn.has(lut)) continue;
      this.gl.deleteTexture(t);
      state.luts.delete(lut);
    }
    state.drawn.clear();
    state.lutsDrawn.clear();
  }

  private deleteEntry(entry: ClipEntry): void {
    this.gl.deleteTexture(entry.picture);
    this.gl.deleteTexture(entry.table);
  }

  /** The clip's textures, its transfer tables made again only when its grade changed. */
  private entry(state: GlState, p: ClipPicture): ClipEntry {
    const gl = this.gl;
    const key = JSON.stringify(p.grade);
    let entry = state.clips.get(p.clip.id);
    if (!entry) {
      entry = {
        picture: texture(gl, gl.TEXTURE_2D, gl.LINEAR),
        still: null,
        table: texture(gl, gl.TEXTURE_2D, gl.NEAREST),
        key: "",
        pass: gradePass(p.grade),
      };
      state.clips.set(p.clip.id, entry);
    }
    if (entry.key !== key) {
      entry.key = key;
      entry.pass = gradePass(p.grade);
      gl.bindTexture(gl.TEXTURE_2D, entry.table);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA32F, TABLE_SAMPLES, 1, 0, gl.RGBA, gl.FLOAT, entry.pass.table);
    }
    return entry;
  }

  private lutTexture(state: GlState, lut: CubeLut): WebGLTexture {
    const gl = this.gl;
    state.lutsDrawn.add(lut);
    let t = state.luts.get(lut);
    if (!t) {
      t = texture(gl, gl.TEXTURE_3D, gl.LINEAR);
      const n = lut.size;
      gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGB8, n, n, n, 0, gl.RGB, gl.UNSIGNED_BYTE, lutBytes(lut));
      state.luts.set(lut, t);
    }
    return t;
  }
}
