#pragma once
// Renderer-internal GLSL 330 sources.
#include <string>

namespace rh::shaders {

inline constexpr const char* kSurfaceVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
// The same position from every variant: neighbours drawn with different ones (a terrain patch
// that takes the shadow map beside one that does not) meet without a crack or depth fight.
invariant gl_Position;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv;
  vColor = aColor;
  vShadow = uShadowMat * w;
  gl_Position = uViewProj * w;
}
)";

// The surface fragment shader, without its #version line (SurfaceFsSource puts it first). Built
// as is, it branches per pixel on its uniforms. A variant defines some of MODE, LIGHTS, SHADOW,
// HAS_TEX, REFLECT and FOG before it: each one defined stands for its uniform test (the uniforms
// stay, and keep their values), so the compiler drops the code a draw never takes.
// uMode: 0 lit, 1 unlit, 2 emissive (2 * tint), 3 particle (soft disc without a texture).
inline constexpr const char* kSurfaceFsBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
uniform int uMode;
uniform vec4 uColor;
uniform vec4 uTint;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uLightCount;
uniform vec4 uLightPos[4];
uniform vec4 uLightColor[4];
uniform vec4 uLightDir[4];
uniform vec3 uCamPos;
uniform vec4 uFogColor;
uniform float uFogDensity;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform float uShadowTexel;
uniform samplerCube uCube;
uniform float uReflect;
out vec4 fragColor;

#ifdef MODE
#define SURF_MODE MODE
#else
#define SURF_MODE uMode
#endif
#ifdef LIGHTS
#define SURF_LIGHTS LIGHTS
#else
#define SURF_LIGHTS uLightCount
#endif
#ifdef SHADOW
#define SURF_SHADOW (SHADOW != 0)
#else
#define SURF_SHADOW (uShadowOn != 0)
#endif
#ifdef HAS_TEX
#define SURF_HAS_TEX (HAS_TEX != 0)
#else
#define SURF_HAS_TEX (uHasTex != 0)
#endif
#ifdef REFLECT
#define SURF_REFLECT (REFLECT != 0)
#else
#define SURF_REFLECT (uReflect > 0.0)
#endif
#ifdef FOG
#define SURF_FOG (FOG != 0)
#else
#define SURF_FOG (uFogDensity > 0.0)
#endif

float Shadow() {
  if (!SURF_SHADOW) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  float s = 0.0;
  for (int x = -1; x <= 1; x += 2)
    for (int y = -1; y <= 1; y += 2)
      s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 0.75, p.z));
  return s * 0.25;
}

void main() {
  vec4 tex = SURF_HAS_TEX ? texture(uTex, vUv) : vec4(1.0);
  vec4 base = uColor * tex * vColor;
  vec3 rgb;
  float alpha = base.a;
  float fog = 1.0;
  if (SURF_FOG) {
    float dist = length(vWorld - uCamPos);
    fog = exp(-(uFogDensity * dist) * (uFogDensity * dist));
  }
  if (SURF_MODE == 0) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = uAmbient;
    float ndl = max(dot(n, -uSunDir), 0.0);
    if (ndl > 0.0) light += uSunColor * ndl * Shadow();
    for (int i = 0; i < SURF_LIGHTS; ++i) {
      vec3 d = uLightPos[i].xyz - vWorld;
      float len = length(d);
      vec3 l = d / max(len, 1e-4);
      float att = clamp(1.0 - len / uLightPos[i].w, 0.0, 1.0);
      att *= att;
      if (uLightColor[i].w > 1.5) {
        float c = dot(-l, uLightDir[i].xyz);
        att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), c);
      }
      light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
    }
    rgb = base.rgb * light;
    if (SURF_REFLECT) {
      vec3 v = normalize(vWorld - uCamPos);
      rgb = mix(rgb, texture(uCube, reflect(v, n)).rgb, uReflect);
    }
    rgb = mix(uFogColor.rgb, rgb, fog);
  } else if (SURF_MODE == 1) {
    rgb = mix(uFogColor.rgb, base.rgb, fog);
  } else {
    vec4 t = SURF_MODE == 2 ? 2.0 * uTint : vec4(1.0);
    if (SURF_MODE == 3 && !SURF_HAS_TEX) {
      float r = length(vUv * 2.0 - 1.0);
      alpha *= clamp(1.0 - r, 0.0, 1.0);
    }
    rgb = base.rgb * t.rgb;
    alpha *= t.a * fog;  // glows fade into the fog
  }
  fragColor = vec4(rgb, clamp(alpha, 0.0, 1.0));
}
)";

inline constexpr const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";
inline constexpr const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Full-screen sky. The direction of each pixel comes from the inverse view-projection: for a
// perspective view both ends of a pixel's ray have the same w everywhere on the screen, so the
// ray is linear across it and is worked out at the corners, not per pixel.
inline constexpr const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
inline constexpr const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec4 uDayTop;
uniform vec4 uDayHorizon;
uniform vec4 uNightTop;
uniform vec4 uNightHorizon;
uniform vec4 uGround;
uniform vec4 uTint;
uniform float uBlend;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vDir);
  float up = clamp(dir.y, -1.0, 1.0);
  float h = sqrt(clamp(up, 0.0, 1.0));
  vec3 day = mix(uDayHorizon.rgb, uDayTop.rgb, h);
  vec3 night = mix(uNightHorizon.rgb, uNightTop.rgb, h);
  vec3 sky = mix(day, night, clamp(uBlend, 0.0, 1.0));
  if (up < 0.0) sky = mix(sky, uGround.rgb * mix(1.0, 0.1, uBlend), clamp(-up * 8.0, 0.0, 1.0));
  fragColor = vec4(sky * 2.0 * uTint.rgb, 1.0);
}
)";

}  // namespace rh::shaders
