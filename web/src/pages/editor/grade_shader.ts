// The viewer's one pass per clip: the picture placed on the canvas and, for a graded clip, the
// export's grade in the export's order: the channel transfer tables, the saturation and hue
// matrix, the 3D LUT, then the power window's oval blending graded over ungraded.
export const TABLE_SAMPLES = 33;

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
in vec2 v_uv;
out vec4 colour;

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
  vec3 rgb = source.rgb;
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
