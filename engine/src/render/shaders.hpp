// INTERNAL. GLSL sources of the renderer's own programs (GLSL 3.30 core).
#pragma once

#include <string>

namespace quorvex::engine::detail::shaders {

// Models: unlit, lit, lit with shadows; fog for the 3D view. Attributes: 0 position, 1 normal, 2 uv.
inline constexpr const char* SURFACE_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
uniform mat4 u_light_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_light_pos;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
    v_light_pos = u_light_view_proj * world;
    gl_Position = u_view_proj * world;
}
)";

// The fragment stage comes in variants made by surface_fragment(): a software GL driver runs both
// sides of every branch and every turn of a loop up to its array's bound, so what a model does not
// use is left out of its program rather than skipped at run time.
//   LIGHTING      0: the colour as it is (unlit models, the overlay, no lights); 1: lit
//   SHADOWS       1: the sun's light through the shadow map
//   POINT_LIGHTS  the number of point lights added
inline constexpr const char* SURFACE_FRAGMENT_BODY = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_light_pos;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_ambient;
uniform bool u_has_sun;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
#if POINT_LIGHTS > 0
uniform vec3 u_point_pos[POINT_LIGHTS];
uniform vec3 u_point_color[POINT_LIGHTS];
uniform vec3 u_point_atten[POINT_LIGHTS];
#endif
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
uniform vec3 u_eye;
uniform float u_fog_density;
uniform vec3 u_fog_color;
out vec4 frag_color;

#if SHADOWS
float sun_visibility(vec3 n) {
    vec3 p = v_light_pos.xyz / v_light_pos.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = max(0.002 * (1.0 - dot(n, -u_sun_dir)), 0.0005);
    // Four bilinear comparisons half a texel apart: a soft 3 x 3 texel edge.
    float seen = 0.0;
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
            seen += texture(u_shadow_map, vec3(p.xy + (vec2(dx, dy) - 0.5) * u_shadow_texel, p.z - bias));
    return seen / 4.0;
}
#endif

void main() {
    vec4 base = u_color * texture(u_texture, v_uv);
    vec3 rgb = base.rgb;
#if LIGHTING
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = u_ambient;
    if (u_has_sun) {
#if SHADOWS
        float visible = sun_visibility(n);
#else
        float visible = 1.0;
#endif
        light += u_sun_color * max(dot(n, -u_sun_dir), 0.0) * visible;
    }
#if POINT_LIGHTS > 0
    // The light's colour times the cosine of its angle over the fall-off, with one division.
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 to_light = u_point_pos[i] - v_world;
        float d = length(to_light);
        vec3 a = u_point_atten[i];
        float fall = max(a.x + a.y * d + a.z * d * d, 1e-6);
        light += u_point_color[i] * (max(dot(n, to_light), 0.0) / (max(d, 1e-6) * fall));
    }
#endif
    rgb *= light;
#endif
    if (u_fog_density > 0.0) {
        float keep = exp(-u_fog_density * distance(u_eye, v_world));
        rgb = mix(u_fog_color, rgb, keep);
    }
    frag_color = vec4(rgb, base.a);
}
)";

// The fragment stage of one surface variant.
inline std::string surface_fragment(bool lighting, bool shadows, int point_lights) {
    std::string src = "#version 330 core\n#define LIGHTING ";
    src += lighting ? '1' : '0';
    src += "\n#define SHADOWS ";
    src += shadows ? '1' : '0';
    src += "\n#define POINT_LIGHTS " + std::to_string(point_lights) + "\n";
    src += SURFACE_FRAGMENT_BODY;
    return src;
}

inline constexpr const char* DEPTH_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_light_view_proj;
void main() { gl_Position = u_light_view_proj * u_model * vec4(a_position, 1.0); }
)";

inline constexpr const char* DEPTH_FRAGMENT = R"(#version 330 core
void main() {}
)";

// Sky dome: drawn at the far plane around the camera, rotation of the view only.
inline constexpr const char* SKY_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_proj_rotation;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    vec4 p = u_view_proj_rotation * vec4(a_position, 1.0);
    gl_Position = p.xyww;
}
)";

inline constexpr const char* SKY_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_texture;
out vec4 frag_color;
void main() { frag_color = u_color * texture(u_texture, v_uv); }
)";

// Text: glyph coverage in the atlas's red channel.
inline constexpr const char* TEXT_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
}
)";

inline constexpr const char* TEXT_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform sampler2D u_atlas;
out vec4 frag_color;
void main() {
    vec4 c = v_color.a < 0.0 ? u_color : vec4(v_color.rgb, v_color.a * u_color.a);
    frag_color = vec4(c.rgb, c.a * texture(u_atlas, v_uv).r);
}
)";

// The overlay's layer over the view: full-screen quad in clip space (attribute 0).
inline constexpr const char* COMPOSE_VERTEX = R"(#version 330 core
layout(location = 0) in vec4 a_position;
void main() { gl_Position = a_position; }
)";

// The view with the layer's premultiplied colours over it, in one pass.
inline constexpr const char* COMPOSE_FRAGMENT = R"(#version 330 core
uniform sampler2D u_view;
uniform sampler2D u_layer;
out vec4 frag_color;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 layer = texelFetch(u_layer, p, 0);
    frag_color = layer + texelFetch(u_view, p, 0) * (1.0 - layer.a);
}
)";

// The layer alone, blended over what the window holds (premultiplied: one, one minus alpha).
inline constexpr const char* LAYER_OVER_FRAGMENT = R"(#version 330 core
uniform sampler2D u_layer;
out vec4 frag_color;
void main() { frag_color = texelFetch(u_layer, ivec2(gl_FragCoord.xy), 0); }
)";

// The vertex stage given to post-process shaders that bring none.
inline constexpr const char* POST_VERTEX = R"(#version 140
in vec4 vertex_position;
in vec2 vertex_texcoord;
uniform mat4 model_view_projection;
out vec2 texcoord;
void main() {
    texcoord = vertex_texcoord;
    gl_Position = model_view_projection * vertex_position;
}
)";

}  // namespace quorvex::engine::detail::shaders
