// INTERNAL. The renderer: draws one scene into the current GL context in four passes
// (shadow map, 3D view, post-process, overlay). Renderer files only include GL.
#pragma once

#include "gl_objects.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/texture.hpp"

#include <algorithm>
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
        GLint model, view_proj, normal_matrix, light_view_proj, color, texture, mode, has_lights, ambient,
            has_sun, sun_dir, sun_color, point_count, point_pos, point_color, point_atten, shadows,
            shadow_map, shadow_texel, eye, fog_density, fog_color;
    };

    void gather(Scene& scene);
    void gather_node(const Entity& e, const Mat4& parent, bool overlay, bool drawable);
    void shadow_pass();
    void scene_pass(Scene& scene, IntSize fb);
    void resolve_view(IntSize fb);
    void post_pass(Scene& scene, IntSize fb);
    void present_pass(IntSize fb);
    void overlay_pass(Scene& scene, IntSize fb);
    void draw_item(const Item& item, bool overlay);
    void draw_text(const Text& text, const Mat4& mvp);
    void ensure_mesh(const Mesh& mesh);
    GLuint texture_name(const Texture* tex);
    void ensure_targets(IntSize fb);
    void ensure_shadow_map(int size);
    bool ensure_post_program(const Camera& camera);

    std::uint64_t context_;
    int max_texture_size_ = 0;
    int max_samples_ = 0;
    int scene_samples_ = 1;
    bool offscreen_failed_ = false;  // the view's own target cannot be made: straight into the window
    GlProgram surface_, depth_, sky_, text_;
    SurfaceUniforms su_{};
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
    // Shadow map.
    int shadow_size_ = 0;
    GlFramebuffer shadow_fbo_;
    GlTexture shadow_tex_;
    Mat4 light_view_proj_{1.0f};
    bool shadows_active_ = false;
    // Post-process program.
    GlProgram post_;
    std::uint64_t post_version_ = ~std::uint64_t{0};
    bool post_failed_ = false;
    GLint post_mvp_ = -1, post_tex_ = -1, post_depth_ = -1;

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
