#include "RivokSceneGL/ScreenPasses.hpp"

#include <string>

namespace rivok::scene {
namespace {

// One triangle over the target; uv (0, 0) at the target's first texel.
const char* const screenVertex = R"(#version 330 core
out vec2 sc_uv;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  sc_uv = (corner + 1.0) * 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

ComposedProgram screenProgram(const char* fragmentBody) {
  ComposedProgram out;
  out.vertexSource = screenVertex;
  out.fragmentSource =
      std::string("#version 330 core\nin vec2 sc_uv;\nout vec4 sc_fragColour;\n") + fragmentBody;
  return out;
}

}  // namespace

ComposedProgram upscaleProgram() {
  // The blur of the unsharp mask from two bilinear taps half an input pixel
  // off along the diagonal: a kernel symmetric about the centre, so no edge
  // moves, for two fetches.
  return screenProgram(R"(uniform sampler2D sc_input;
uniform vec2 sc_inputTexel;
uniform float sc_sharpen;
void main() {
  vec4 c = texture(sc_input, sc_uv);
  vec2 h = sc_inputTexel * 0.5;
  vec3 around = (texture(sc_input, sc_uv + h).rgb + texture(sc_input, sc_uv - h).rgb) * 0.5;
  sc_fragColour = vec4(max(c.rgb + sc_sharpen * (c.rgb - around), vec3(0.0)), c.a);
}
)");
}

ComposedProgram bloomPrefilterProgram() {
  return screenProgram(R"(uniform sampler2D sc_input;
uniform vec2 sc_inputTexel;
uniform float sc_threshold;
vec3 bright(vec2 uv) {
  vec3 c = max(texture(sc_input, uv).rgb, vec3(0.0));
  float peak = max(c.r, max(c.g, c.b));
  return c * (max(peak - sc_threshold, 0.0) / max(peak, 1e-4));
}
void main() {
  // The four input pixels under this one, each thresholded on its own.
  vec2 h = sc_inputTexel * 0.5;
  vec3 sum = bright(sc_uv + vec2(-h.x, -h.y)) + bright(sc_uv + vec2(h.x, -h.y)) +
             bright(sc_uv + vec2(-h.x, h.y)) + bright(sc_uv + vec2(h.x, h.y));
  sc_fragColour = vec4(sum * 0.25, 1.0);
}
)");
}

ComposedProgram downsampleProgram() {
  return screenProgram(R"(uniform sampler2D sc_input;
uniform vec2 sc_inputTexel;
void main() {
  vec2 h = sc_inputTexel;
  vec3 sum = texture(sc_input, sc_uv + vec2(-h.x, -h.y)).rgb + texture(sc_input, sc_uv + vec2(h.x, -h.y)).rgb +
             texture(sc_input, sc_uv + vec2(-h.x, h.y)).rgb + texture(sc_input, sc_uv + vec2(h.x, h.y)).rgb;
  sc_fragColour = vec4(sum * 0.25, 1.0);
}
)");
}

ComposedProgram blurProgram() {
  return screenProgram(R"(uniform sampler2D sc_input;
uniform vec2 sc_step;
uniform float sc_sigma;
uniform int sc_taps;
void main() {
  vec3 sum = texture(sc_input, sc_uv).rgb;
  float total = 1.0;
  float k = -0.5 / (sc_sigma * sc_sigma);
  for (int i = 1; i <= sc_taps; ++i) {
    float w = exp(k * float(i * i));
    sum += w * (texture(sc_input, sc_uv + sc_step * float(i)).rgb + texture(sc_input, sc_uv - sc_step * float(i)).rgb);
    total += 2.0 * w;
  }
  sc_fragColour = vec4(sum / total, 1.0);
}
)");
}

ComposedProgram gradeProgram() {
  return screenProgram(R"(uniform sampler2D sc_input;
uniform sampler2D sc_bloom;
uniform float sc_bloomIntensity;
uniform float sc_saturation;
uniform float sc_contrast;
uniform vec2 sc_vignette;   // intensity, power
uniform vec2 sc_fringe;     // strength, intensity
uniform vec4 sc_grain;      // intensity, scale, coloured, seed
uniform vec2 sc_size;       // target pixels
float sc_hash(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973));
  p += dot(p, p.yzx + 33.33);
  return fract((p.x + p.y) * p.z);
}
void main() {
  vec4 source = texture(sc_input, sc_uv);
  vec3 c = source.rgb;
  if (sc_fringe.x > 0.0 && sc_fringe.y > 0.0) {
    // Red and blue pulled apart along the line from the centre.
    vec2 offset = (sc_uv - 0.5) * sc_fringe.x * 0.01;
    vec3 split = vec3(texture(sc_input, sc_uv + offset).r, c.g, texture(sc_input, sc_uv - offset).b);
    c = mix(c, split, sc_fringe.y);
  }
  if (sc_bloomIntensity > 0.0) c += texture(sc_bloom, sc_uv).rgb * sc_bloomIntensity;
  c = max(c, vec3(0.0));
  float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = max(vec3(luma) + (c - vec3(luma)) * sc_saturation, vec3(0.0));
  // Contrast about mid grey, as a power so black and 0.18 stay.
  if (sc_contrast != 0.0) c = 0.18 * pow(c / 0.18, vec3(max(1.0 + sc_contrast, 0.0)));
  if (sc_vignette.x > 0.0) {
    float d = length(sc_uv - 0.5) * 1.41421356;
    c *= max(1.0 - sc_vignette.x * pow(d, 2.0 / max(sc_vignette.y, 0.1)), 0.0);
  }
  if (sc_grain.x > 0.0) {
    vec2 cell = floor(gl_FragCoord.xy / max(sc_grain.y, 0.01));
    float s = sc_grain.w;
    vec3 n = vec3(sc_hash(vec3(cell, s)));
    if (sc_grain.z > 0.5) n = vec3(n.x, sc_hash(vec3(cell, s + 17.0)), sc_hash(vec3(cell, s + 41.0)));
    c = max(c + (n - 0.5) * sc_grain.x, vec3(0.0));
  }
  sc_fragColour = vec4(c, source.a);
}
)");
}

ComposedProgram shadowProgram() {
  return screenProgram(R"(uniform sampler2D sc_depth;
uniform sampler2DArrayShadow sc_maps;
uniform mat4 sc_inverseProjection;
uniform mat4 sc_inverseView;
uniform bool sc_reverseDepth;
uniform mat4 sc_cascades[4];
uniform vec4 sc_splitFar;
uniform vec4 sc_texelWorld;   // per cascade
uniform vec4 sc_depthRange;   // per cascade, world length of [0, 1] depth
uniform float sc_bias;
uniform vec3 sc_lightDirection;
uniform int sc_cascadeCount;
uniform float sc_radius;
uniform int sc_samples;
uniform vec2 sc_taps[16];
uniform float sc_maxDistance;
uniform vec4 sc_shadowColour;
float sc_tan = 0.0;
float sc_lit(int cascade, vec3 world) {
  vec4 clip = sc_cascades[cascade] * vec4(world, 1.0);
  vec3 p = vec3(clip.xy * 0.5 + 0.5, clip.z);
  if (any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))) || p.z > 1.0) return 1.0;
  // A bias of whole texels, more on surfaces the light grazes and for a wider filter.
  float texels = sc_bias * (0.5 + min(sc_tan, 3.0) * max(sc_radius, 1.0));
  float reference = p.z - texels * sc_texelWorld[cascade] / sc_depthRange[cascade];
  if (sc_samples <= 1) return texture(sc_maps, vec4(p.xy, float(cascade), reference));
  // Taps on a golden-angle spiral over the filter radius (offsets in map uv).
  float sum = 0.0;
  for (int i = 0; i < sc_samples; ++i) sum += texture(sc_maps, vec4(p.xy + sc_taps[i], float(cascade), reference));
  return sum / float(sc_samples);
}
void main() {
  float d = texture(sc_depth, sc_uv).r;
  if (sc_reverseDepth ? d <= 0.0 : d >= 1.0) discard;  // nothing drawn: sky
  float z = sc_reverseDepth ? d : d * 2.0 - 1.0;
  vec4 view = sc_inverseProjection * vec4(sc_uv * 2.0 - 1.0, z, 1.0);
  view /= view.w;
  float distance = -view.z;
  if (distance > sc_maxDistance) discard;
  vec3 world = (sc_inverseView * view).xyz;
  vec3 normal = cross(dFdx(world), dFdy(world));
  if (dot(normal, normal) > 0.0) {
    float c = abs(dot(normalize(normal), sc_lightDirection));
    sc_tan = sqrt(max(1.0 - c * c, 0.0)) / max(c, 0.05);
  }
  int cascade = 0;
  while (cascade < sc_cascadeCount - 1 && distance > sc_splitFar[cascade]) ++cascade;
  float lit = sc_lit(cascade, world);
  if (cascade < sc_cascadeCount - 1) {
    // Over the last tenth of a slice the next one blends in, so no step shows.
    float start = sc_splitFar[cascade] - 0.1 * (sc_splitFar[cascade] - (cascade == 0 ? 0.0 : sc_splitFar[cascade - 1]));
    float t = clamp((distance - start) / max(sc_splitFar[cascade] - start, 1e-6), 0.0, 1.0);
    if (t > 0.0) lit = mix(lit, sc_lit(cascade + 1, world), t);
  }
  float k = sc_shadowColour.a * (1.0 - lit);
  if (k <= 0.0) discard;
  sc_fragColour = vec4(sc_shadowColour.rgb * k, k);
}
)");
}

ComposedProgram floorMixProgram() {
  ComposedProgram out;
  out.vertexSource = R"(#version 330 core
layout(location = 0) in vec3 sc_positionIn;
uniform mat4 sc_modelViewProjection;
void main() {
  gl_Position = sc_modelViewProjection * vec4(sc_positionIn, 1.0);
}
)";
  out.fragmentSource = R"(#version 330 core
out vec4 sc_fragColour;
uniform sampler2D sc_reflection;
uniform sampler2D sc_reflectionDepth;
uniform vec4 sc_viewport;           // x, y, width, height
uniform mat4 sc_inverseMirrorViewProjection;
uniform vec4 sc_plane;              // world, n · p + w = height
uniform bool sc_reverseDepth;
uniform vec2 sc_falloff;            // start, end (end 0: no fading)
uniform float sc_reflectivity;
void main() {
  vec2 uv = (gl_FragCoord.xy - sc_viewport.xy) / sc_viewport.zw;
  vec3 mirrored = texture(sc_reflection, uv).rgb;
  float fade = 1.0;
  if (sc_falloff.y > sc_falloff.x) {
    float d = texture(sc_reflectionDepth, uv).r;
    float z = sc_reverseDepth ? d : d * 2.0 - 1.0;
    vec4 world = sc_inverseMirrorViewProjection * vec4(uv * 2.0 - 1.0, z, 1.0);
    float height = abs(dot(sc_plane.xyz, world.xyz / world.w) + sc_plane.w);
    bool empty = sc_reverseDepth ? d <= 0.0 : d >= 1.0;
    fade = empty ? 0.0 : 1.0 - clamp((height - sc_falloff.x) / (sc_falloff.y - sc_falloff.x), 0.0, 1.0);
  }
  float k = sc_reflectivity * fade;
  sc_fragColour = vec4(mirrored * k, k);
}
)";
  return out;
}

}  // namespace rivok::scene
