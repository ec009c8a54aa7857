// INTERNAL. The renderer: draws one scene into the current GL context in four passes
// (shadow map, 3D view, overlay layer, post-process with the layer over it). The shadow map, the
// 3D view and the overlay's layer are kept from frame to frame and redrawn only where something
// changed.
// Renderer files only include GL.
#pragma once

#include "damage.hpp"
#include "gl_objects.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/texture.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quorvex::engine::detail {

class Renderer {
public:
    // Needs the window's GL context to be current. The 3D view is drawn into a target of the
    // renderer's own with `samples` per pixel (0 or 1: none; at most what the driver offers), then
    // into the window, whose own framebuffer has one sample per pixel.
    explicit Renderer(int samples);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void render(Scene& scene, IntSize framebuffer, bool profile, FrameStats& stats);
    Image read_pixels(IntSize framebuffer) const;
    int max_texture_size() const { return max_texture_size_; }
    // The side of the shadow map drawn for a light that asks for `requested` texels: GL's limit
    // caps it.
    int shadow_map_size_for(int requested) const { return std::clamp(requested, 1, max_texture_size_); }
    // Samples per pixel of the 3D view's target (1: no multisampling).
    int scene_samples() const { return scene_samples_; }

private:
    struct Item {
        const Entity* entity;
        const Mesh* mesh;  // nullptr for a text label
        const Text* text;
        Mat4 world;
        float depth;  // view depth (3D) or world z (overlay)
        std::uint32_t order;
        // What it covers of the pictures kept from frame to frame: the shadow map (3D models) and
        // the view or the overlay's layer.
        PixelRect shadow_rect{};
        PixelRect screen_rect{};
    };
    struct Lights {
        const DirectionalLight* sun = nullptr;
        Vec3 ambient{0.0f};
        int points = 0;
        Vec3 point_pos[PointLight::MAX_POINT_LIGHTS];
        Vec3 point_color[PointLight::MAX_POINT_LIGHTS];
        Vec3 point_atten[PointLight::MAX_POINT_LIGHTS];
        bool any = false;
        std::uint64_t sun_serial = 0;
        std::uint64_t point_serial[PointLight::MAX_POINT_LIGHTS] = {};
    };
    struct SurfaceUniforms {
        GLint model, view_proj, normal_matrix, light_view_proj, color, texture, ambient, has_sun, sun_dir,
            sun_color, point_pos, point_color, point_atten, shadow_map, shadow_texel, eye, fog_density,
            fog_color;
    };
    // One variant of the surface program (shaders::surface_fragment), made on its first use;
    // `generation`: the pass whose shared inputs it holds.
    struct SurfaceProgram {
        GlProgram program;
        SurfaceUniforms u{};
        std::uint64_t generation = 0;
    };
    // Unlit; lit with 0..MAX point lights; lit with shadows and 0..MAX point lights.
    static constexpr int SURFACE_VARIANTS = 1 + 2 * (PointLight::MAX_POINT_LIGHTS + 1);

    // A post-process program and where its engine-provided inputs are.
    struct PostProgram {
        GlProgram program;
        GLint mvp = -1, tex = -1, depth = -1, layer = -1;
        bool empty() const { return program.empty(); }
    };

    void gather(Scene& scene);
    void gather_node(const Entity& e, const Mat4& parent, bool overlay, bool drawable);
    void shadow_pass();
    void draw_casters(const PixelRect* clip);
    void scene_pass(Scene& scene, IntSize fb);
    void track_view(const Scene& scene, IntSize fb);
    void draw_view(const Scene& scene, const PixelRect* clip);
    void resolve_view(IntSize fb, bool depth);
    // The overlay's layer brought up to date; false when the overlay is drawn straight into the
    // window instead (nothing on it, or no layer target).
    bool layer_pass(Scene& scene, IntSize fb);
    void post_pass(Scene& scene, IntSize fb, bool layer);
    void present_pass(IntSize fb, bool layer);
    void layer_over_window(IntSize fb);
    void overlay_pass(Scene& scene, IntSize fb);
    void overlay_state();
    void draw_overlay(const Mat4& ortho, const PixelRect* clip);
    void draw_item(const Item& item, bool overlay);
    // The inputs every surface program shares in a pass: given to each variant on its first use.
    void begin_surface_pass(const Mat4& view_proj, float fog_density, Vec3 fog_color);
    const SurfaceUniforms& use_surface(int variant);
    void use_program(GLuint program);
    void set_blending(float alpha, const Texture* texture);
    void draw_text(const Text& text, const Mat4& mvp);
    void ensure_mesh(const Mesh& mesh);
    GLuint texture_name(const Texture* tex);
    void ensure_targets(IntSize fb);
    bool ensure_layer(IntSize fb);
    void ensure_shadow_map(int size);
    bool ensure_post_program(const Camera& camera);
    void full_screen_quad();

    std::uint64_t context_;
    int max_texture_size_ = 0;
    int max_samples_ = 0;
    int scene_samples_ = 1;
    bool offscreen_failed_ = false;  // the view's own target cannot be made: straight into the window
    GlProgram depth_, sky_, text_;
    std::array<SurfaceProgram, SURFACE_VARIANTS> surfaces_;
    std::uint64_t surface_generation_ = 1;
    Mat4 surface_view_proj_{1.0f};
    float surface_fog_density_ = 0.0f;
    Vec3 surface_fog_color_{0.0f};
    GLuint bound_program_ = 0;
    GLint depth_model_ = -1, depth_light_vp_ = -1;
    GLint sky_vp_ = -1, sky_color_ = -1, sky_texture_ = -1;
    GLint text_mvp_ = -1, text_color_ = -1, text_atlas_ = -1;
    std::shared_ptr<Texture> white_;
    // Full-screen quad for the post-process pass.
    GlVertexArray quad_vao_;
    GlBuffer quad_vbo_;
    // 3D view target while a post-process shader is installed (multisampled, then resolved).
    IntSize target_size_{};
    GlFramebuffer msaa_fbo_, resolve_fbo_;
    GlRenderbuffer msaa_color_, msaa_depth_;
    GlTexture view_color_, view_depth_;
    // What the view's target holds is redrawn where a model changed, or where a changed part of the
    // shadow map falls; whole when the camera, the lights, the fog, the sky or the target did.
    DamageTracker view_damage_;
    std::uint64_t view_signature_ = 0;
    // Shadow map, redrawn where casters changed (all of it when the light's view did).
    int shadow_size_ = 0;
    GlFramebuffer shadow_fbo_;
    GlTexture shadow_tex_;
    Mat4 light_view_proj_{1.0f};
    bool shadows_active_ = false;
    DamageTracker shadow_damage_;
    // The overlay's layer: premultiplied colours over a clear background, redrawn where overlay
    // entities changed and laid over the view by the post-process pass (or the present pass).
    IntSize layer_size_{};
    GlFramebuffer layer_fbo_;
    GlTexture layer_tex_;
    bool layer_failed_ = false;
    float layer_aspect_ = 0.0f;
    std::uint64_t layer_atlas_version_ = 0;
    DamageTracker layer_damage_{DrawOrder::kept};
    GlProgram compose_, layer_over_;
    GLint compose_view_ = -1, compose_layer_ = -1, layer_over_layer_ = -1;
    // Post-process program, as given and with the layer composed in its pass.
    PostProgram post_, post_layered_;
    std::uint64_t post_version_ = ~std::uint64_t{0};
    bool post_failed_ = false;

    // Per-frame lists, capacity reused.
    std::vector<Item> opaque_, transparent_, overlay_;
    const Sky* sky_entity_ = nullptr;
    Mat4 sky_world_{1.0f};
    Lights lights_;
    Mat4 view_{1.0f}, proj_{1.0f};
    Vec3 eye_{0.0f};
    std::uint32_t order_ = 0;
    int draw_calls_ = 0;
    Scene* scene_ = nullptr;
};

}  // namespace quorvex::engine::detail
