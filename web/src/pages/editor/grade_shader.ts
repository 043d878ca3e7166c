// The viewer's one pass per clip: the picture placed on the canvas, an HDR one tone-mapped as the
// export maps it, and, for a graded clip, the export's grade in the export's order: the channel
// transfer tables, the saturation and hue matrix, the 3D LUT, then the power window's oval blending
// graded over ungraded.
export const TABLE_SAMPLES = 33;

/** How the shader is told a picture's levels are coded. */
export const TRANSFER_CODES = { sdr: 0, pq: 1, hlg: 2 } as const;

export const VERTEX_SHADER = `#version 300 es
uniform vec4 u_rect;
uniform vec2 u_canvas;
out vec2 v_uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 at = (u_rect.xy + corner * u_rect.zw) / u_canvas;
  v_uv = corner;
  gl_Position = vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, 0.0, 1.0);
}`;

export const FRAGMENT_SHADER = `#version 300 es
precision highp float;
precision highp sampler3D;
uniform sampler2D u_picture;
uniform highp sampler2D u_table;
uniform sampler3D u_lut;
uniform bool u_graded;
uniform bool u_use_lut;
uniform bool u_window;
uniform bool u_invert;
uniform mat3 u_matrix;
uniform vec3 u_lut_min;
uniform vec3 u_lut_scale;
uniform float u_lut_size;
uniform vec2 u_centre;
uniform vec2 u_radius;
uniform float u_soft;
uniform float u_opacity;
uniform int u_transfer;
in vec2 v_uv;
out vec4 colour;

// The export's tone map: linear light with 100 nits as 1, bt2020 to bt709 primaries, Hable's curve
// scaled by the brightest channel with 1000 nits as its peak, then a display's 2.4 gamma.
const mat3 BT2020_TO_709 = mat3(1.6605, -0.1246, -0.0182, -0.5876, 1.1329, -0.1006, -0.0728, -0.0083, 1.1187);
const float PEAK = 10.0;

vec3 pqLinear(vec3 e) {
  vec3 p = pow(clamp(e, 0.0, 1.0), vec3(1.0 / 78.84375));
  return pow(max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), vec3(1.0 / 0.1593017578125)) * 100.0;
}

// HLG shown on a 1000-nit display: the scene's light, then the display's 1.2 system gamma.
vec3 hlgLinear(vec3 e) {
  vec3 x = clamp(e, 0.0, 1.0);
  vec3 scene = mix(x * x / 3.0, (exp((x - 0.55991073) / 0.17883277) + 0.28466892) / 12.0, step(0.5, x));
  float y = dot(scene, vec3(0.2627, 0.678, 0.0593));
  return scene * pow(max(y, 1e-6), 0.2) * 10.0;
}

float hable(float x) {
  return (x * (x * 0.15 + 0.05) + 0.004) / (x * (x * 0.15 + 0.5) + 0.06) - 0.02 / 0.3;
}

vec3 toneMapped(vec3 e) {
  vec3 light = max(BT2020_TO_709 * (u_transfer == ${TRANSFER_CODES.pq} ? pqLinear(e) : hlgLinear(e)), 0.0);
  float brightest = max(max(light.r, light.g), max(light.b, 1e-6));
  light *= hable(brightest) / hable(PEAK) / brightest;
  return pow(clamp(light, 0.0, 1.0), vec3(1.0 / 2.4));
}

const int LAST = ${TABLE_SAMPLES - 1};

float transfer(float x, int channel) {
  float at = clamp(x, 0.0, 1.0) * float(LAST);
  int i = int(floor(at));
  float low = texelFetch(u_table, ivec2(i, 0), 0)[channel];
  float high = texelFetch(u_table, ivec2(min(i + 1, LAST), 0), 0)[channel];
  return mix(low, high, at - float(i));
}

void main() {
  vec4 source = texture(u_picture, v_uv);
  vec3 rgb = u_transfer == ${TRANSFER_CODES.sdr} ? source.rgb : toneMapped(source.rgb);
  if (u_graded) {
    vec3 graded = vec3(transfer(rgb.r, 0), transfer(rgb.g, 1), transfer(rgb.b, 2));
    graded = clamp(u_matrix * graded, 0.0, 1.0);
    if (u_use_lut) {
      vec3 at = clamp((graded - u_lut_min) * u_lut_scale, 0.0, u_lut_size - 1.0);
      graded = texture(u_lut, (at + 0.5) / u_lut_size).rgb;
    }
    if (u_window) {
      float mask = clamp((1.0 - length((v_uv - u_centre) / u_radius)) / u_soft, 0.0, 1.0);
      if (u_invert) mask = 1.0 - mask;
      graded = mix(rgb, graded, mask);
    }
    rgb = graded;
  }
  colour = vec4(rgb, source.a * u_opacity);
}`;
