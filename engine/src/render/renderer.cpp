// The renderer: one frame in passes, each setting every GL state it relies on.
//   1. gather   - walk the tree once: world matrices, draw lists, lights, sky
//   2. shadow   - depth of every 3D model from the directional light (while its shadows are on),
//                 kept from frame to frame and redrawn only where a caster changed
//   3. scene    - opaque models, sky, transparent models back to front; into the view's own
//                 target (multisampled), kept from frame to frame and redrawn only where a model
//                 changed or a changed part of the shadow map falls (all of it when the camera,
//                 lights, fog or sky did); into the window when that target cannot be made
//   4. layer    - the overlay, orthographic, farthest first, into a layer of its own kept from
//                 frame to frame and redrawn only where an overlay entity changed
//   5. post     - the post-process shader over the view's colour (and depth) on a full-screen
//                 quad with the layer laid over its output in the same pass; without a shader
//                 the view and the layer go into the window in one pass. The overlay never passes
//                 through the shader.
// Without the layer (no overlay, or no target for it) the overlay is drawn straight into the
// window after the post pass. Meshes and textures are uploaded once (textures refilled in place);
// the per-frame lists reuse their memory, so a steady frame allocates nothing.
#include "renderer.hpp"

#include "../font.hpp"
#include "../report.hpp"
#include "post_compose.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "shaders.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvex::engine::detail {

namespace {
// Texture units of the surface program.
constexpr GLint UNIT_TEXTURE = 0;
constexpr GLint UNIT_SHADOW = 1;
constexpr GLint UNIT_DEPTH = 1;
constexpr GLint UNIT_LAYER = 2;
// Below this alpha a model is drawn in the transparent pass.
constexpr float OPAQUE_ALPHA = 0.999f;
// Depth bias of the shadow pass (slope factor, units).
constexpr float SHADOW_OFFSET_FACTOR = 2.0f;
constexpr float SHADOW_OFFSET_UNITS = 4.0f;
// Pixels added around what a caster or an overlay entity covers when its place is redrawn: the
// rasteriser's rounding, the overlay's lines.
constexpr int SHADOW_MARGIN = 2;
constexpr int LAYER_MARGIN = 2;
constexpr int VIEW_MARGIN = 2;
// How far from its point a receiver's shadow lookup reads the map (four bilinear taps half a texel
// apart), in texels, rounded up.
constexpr int SHADOW_LOOKUP_REACH = 2;
// Overlay depth range (clamped: nothing is clipped by depth).
constexpr float OVERLAY_DEPTH = 1.0e4f;
// Below this determinant a model matrix is treated as flat (its normals left as they are).
constexpr float SINGULAR = 1e-12f;

// The number of the live GL context and the next one to hand out: part of the engine's documented
// framework context (engine/README.md), so a texture outliving its renderer is not freed twice.
std::uint64_t g_live_context = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::uint64_t g_next_context = 1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void release(GpuKind kind, unsigned name, std::uint64_t context) {
    if (context == 0 || context != g_live_context) return;
    const GLuint n = name;
    switch (kind) {
        case GpuKind::Texture:
            glDeleteTextures(1, &n);
            break;
        case GpuKind::Buffer:
            glDeleteBuffers(1, &n);
            break;
        case GpuKind::VertexArray:
            glDeleteVertexArrays(1, &n);
            break;
    }
}

GLint loc(const GlProgram& p, const char* name) { return glGetUniformLocation(p.get(), name); }

void set_matrix(GLint l, const Mat4& m) { glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m)); }

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A texture of the renderer's own pictures: no contents yet, one filter, edges clamped.
GlTexture target_texture(GLint internal, int width, int height, GLenum format, GLenum type, GLint filter) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return GlTexture(name);
}

// Draws where a tracker found damage: `draw(clip)` clears and draws all of the target (clip
// nullptr), or is called for each damaged rectangle with a scissor on it.
template <class Draw>
void redraw_damage(const DamageTracker& damage, Draw&& draw) {
    if (damage.whole()) {
        glDisable(GL_SCISSOR_TEST);
        draw(nullptr);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& r : damage.damage()) {
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        draw(&r);
    }
    glDisable(GL_SCISSOR_TEST);
}

// The textures a model is drawn with (the entity's own, else its parts'), contents and filter.
void add_textures(Signature& sig, const Entity& e, const Mesh& mesh) {
    const Texture* override_tex = e.texture().get();
    for (const Submesh& part : mesh.submeshes()) {
        const Texture* t = override_tex != nullptr ? override_tex : part.texture.get();
        sig.add(t != nullptr ? t->serial() : 0);
        if (t != nullptr) sig.add(t->version()).add(t->filter());
    }
}

// The GL driver's copies of a frame go through the heap. With the allocator's defaults the top of the
// heap is given back to the system after each frame and taken again on the next, a page fault for each
// page: a steady frame of the stadium spent most of its main-thread time in the kernel for it. Growing
// the heap in steps of this much keeps a frame's working memory mapped (measured on a software GL
// driver at 1920 x 1080: main-thread CPU per frame 4x to 6x lower). A raised mmap threshold made it
// worse, so that one stays as it is.
constexpr int HEAP_TOP_PAD = 64 << 20;

void keep_frame_memory() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, HEAP_TOP_PAD);  // process-wide and idempotent: each renderer may set it
#endif
}

struct GlFormat {
    GLint internal;
    GLenum format;
};
GlFormat gl_format(PixelFormat f) {
    switch (f) {
        case PixelFormat::R8:
            return {GL_R8, GL_RED};
        case PixelFormat::RGB8:
            return {GL_RGB8, GL_RGB};
        case PixelFormat::RGBA8:
            return {GL_RGBA8, GL_RGBA};
    }
    return {GL_RGBA8, GL_RGBA};
}
}  // namespace

Renderer::Renderer(int samples) : context_(g_next_context++) {
    keep_frame_memory();
    g_live_context = context_;
    set_gpu_release(&release);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
    scene_samples_ = std::max(1, std::min(samples, max_samples_));
    if (samples > scene_samples_) {
        report("3D view with " + std::to_string(scene_samples_) +
               " samples per pixel: " + std::to_string(samples) + " are not offered");
    }

    depth_ = link_program(shaders::DEPTH_VERTEX, shaders::DEPTH_FRAGMENT, {});
    depth_model_ = loc(depth_, "u_model");
    depth_light_vp_ = loc(depth_, "u_light_view_proj");
    sky_ = link_program(shaders::SKY_VERTEX, shaders::SKY_FRAGMENT, {});
    sky_vp_ = loc(sky_, "u_view_proj_rotation");
    sky_color_ = loc(sky_, "u_color");
    sky_texture_ = loc(sky_, "u_texture");
    text_ = link_program(shaders::TEXT_VERTEX, shaders::TEXT_FRAGMENT, {});
    text_mvp_ = loc(text_, "u_mvp");
    text_color_ = loc(text_, "u_color");
    text_atlas_ = loc(text_, "u_atlas");
    compose_ = link_program(shaders::COMPOSE_VERTEX, shaders::COMPOSE_FRAGMENT, {});
    compose_view_ = loc(compose_, "u_view");
    compose_layer_ = loc(compose_, "u_layer");
    layer_over_ = link_program(shaders::COMPOSE_VERTEX, shaders::LAYER_OVER_FRAGMENT, {});
    layer_over_layer_ = loc(layer_over_, "u_layer");

    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = Texture::from_pixels(1, 1, PixelFormat::RGBA8, white);

    // Full-screen quad: clip-space position (vec4) and texture coordinate, as a triangle strip.
    const float quad[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    quad_vao_ = GlVertexArray(vao);
    quad_vbo_ = GlBuffer(vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    white_.reset();
    set_gpu_release(nullptr);
    g_live_context = 0;
}

// --- uploads ------------------------------------------------------------------------------------

void Renderer::ensure_mesh(const Mesh& m) {
    if (!m.vao_.empty() && m.vao_.context() == context_) {
        glBindVertexArray(m.vao_.name());
        return;
    }
    GLuint vao = 0, vbo = 0, ebo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices_.size() * sizeof(Vertex)),
                 m.vertices_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices_.size() * sizeof(std::uint32_t)),
                 m.indices_.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    m.vao_.assign(vao, context_);
    m.vbo_.assign(vbo, context_);
    m.ebo_.assign(ebo, context_);
}

GLuint Renderer::texture_name(const Texture* tex) {
    if (tex == nullptr) tex = white_.get();
    const Texture& t = *tex;
    if (t.width_ > max_texture_size_ || t.height_ > max_texture_size_) {
        if (tex == white_.get()) return 0;
        return texture_name(white_.get());
    }
    const GlFormat f = gl_format(t.format_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool fresh = false;
    if (t.gpu_.empty() || t.gpu_.context() != context_) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internal, t.width_, t.height_, 0, f.format, GL_UNSIGNED_BYTE,
                     t.pixels_.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (t.format_ == PixelFormat::R8) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
        }
        t.gpu_.assign(name, context_);
        t.uploaded_version_ = t.version_;
        fresh = true;
    } else {
        glBindTexture(GL_TEXTURE_2D, t.gpu_.name());
        if (t.uploaded_version_ != t.version_) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width_, t.height_, f.format, GL_UNSIGNED_BYTE,
                            t.pixels_.data());
            t.uploaded_version_ = t.version_;
            fresh = true;
        }
    }
    const bool mipmaps = t.filter_ == TextureFilter::Trilinear;
    if (fresh || t.uploaded_filter_ != t.filter_) {
        GLint min = GL_LINEAR, mag = GL_LINEAR;
        if (t.filter_ == TextureFilter::Nearest) min = mag = GL_NEAREST;
        if (mipmaps) min = GL_LINEAR_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        t.uploaded_filter_ = t.filter_;
    }
    return t.gpu_.name();
}

// --- gather -------------------------------------------------------------------------------------

void Renderer::gather_node(const Entity& e, const Mat4& parent, bool overlay, bool drawable) {
    if (!e.enabled()) return;
    drawable = drawable && e.visible();
    const Mat4 world = parent * e.local_matrix();
    const auto* camera = dynamic_cast<const Camera*>(&e);
    if (!overlay && camera == nullptr) {
        if (const auto* sun = dynamic_cast<const DirectionalLight*>(&e)) {
            if (lights_.sun == nullptr || sun->serial() < lights_.sun_serial) {
                lights_.sun = sun;
                lights_.sun_serial = sun->serial();
            }
            lights_.any = true;
        } else if (const auto* amb = dynamic_cast<const AmbientLight*>(&e)) {
            lights_.ambient += Vec3(amb->color());
            lights_.any = true;
        } else if (const auto* pt = dynamic_cast<const PointLight*>(&e)) {
            lights_.any = true;
            // Keep the first lights in creation order.
            int slot = lights_.points;
            if (slot == PointLight::MAX_POINT_LIGHTS) {
                slot = -1;
                for (int i = 0; i < PointLight::MAX_POINT_LIGHTS; ++i)
                    if (pt->serial() < lights_.point_serial[i] &&
                        (slot < 0 || lights_.point_serial[i] > lights_.point_serial[slot]))
                        slot = i;
            } else {
                ++lights_.points;
            }
            if (slot >= 0) {
                lights_.point_pos[slot] = Vec3(world[3]);
                lights_.point_color[slot] = Vec3(pt->color());
                lights_.point_atten[slot] = pt->attenuation();
                lights_.point_serial[slot] = pt->serial();
            }
        }
    }
    if (drawable && camera == nullptr) {
        if (const auto* sky = dynamic_cast<const Sky*>(&e); sky != nullptr && !overlay) {
            if (sky_entity_ == nullptr || sky->serial() < sky_entity_->serial()) {
                sky_entity_ = sky;
                sky_world_ = world;
            }
        } else if (const auto* text = dynamic_cast<const Text*>(&e); text != nullptr) {
            if (overlay) {
                text->geometry();  // lays the text out (and adds its glyphs to the atlas) before drawing
                overlay_.push_back(Item{&e, nullptr, text, world, world[3].z, order_++});
            }
        } else if (const Mesh* mesh = e.model().get()) {
            Item item{&e, mesh, nullptr, world, 0.0f, order_++};
            if (overlay) {
                item.depth = world[3].z;
                overlay_.push_back(item);
            } else {
                item.depth = (view_ * world[3]).z;
                const bool transparent = e.draw_color().a < OPAQUE_ALPHA || mesh->has_transparent_part() ||
                                         (e.texture() && e.texture()->has_alpha());
                (transparent ? transparent_ : opaque_).push_back(item);
            }
        }
    }
    for (const Entity* child : e.children()) gather_node(*child, world, overlay, drawable);
}

void Renderer::gather(Scene& scene) {
    opaque_.clear();
    transparent_.clear();
    overlay_.clear();
    sky_entity_ = nullptr;
    lights_ = Lights{};
    order_ = 0;
    gather_node(scene.root(), Mat4(1.0f), false, true);
    gather_node(scene.ui(), Mat4(1.0f), true, true);
    // A black point light adds nothing: the shader does not go through it (the lights chosen stay
    // the first ones in creation order).
    int lit = 0;
    for (int i = 0; i < lights_.points; ++i) {
        if (lights_.point_color[i] == Vec3(0.0f)) continue;
        lights_.point_pos[lit] = lights_.point_pos[i];
        lights_.point_color[lit] = lights_.point_color[i];
        lights_.point_atten[lit] = lights_.point_atten[i];
        ++lit;
    }
    lights_.points = lit;
    // Opaque front to back (hidden fragments fail the depth test early), transparent back to front.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    std::sort(overlay_.begin(), overlay_.end(), [](const Item& a, const Item& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
}

// --- shadow map -----------------------------------------------------------------------------------

void Renderer::ensure_shadow_map(int size) {
    size = shadow_map_size_for(size);
    if (size == shadow_size_ && !shadow_tex_.empty()) return;
    shadow_damage_.invalidate();
    shadow_tex_.reset();
    shadow_fbo_.reset();
    shadow_tex_ =
        target_texture(GL_DEPTH_COMPONENT24, size, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_LINEAR);
    const GLuint tex = shadow_tex_.get();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    shadow_fbo_ = GlFramebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        report("Shadow map of " + std::to_string(size) + " texels not available");
        shadow_tex_.reset();
        shadow_fbo_.reset();
        shadow_size_ = 0;
        return;
    }
    shadow_size_ = size;
}

// Depth of the casters from the light; with a clip rectangle only those that reach into it.
void Renderer::draw_casters(const PixelRect* clip) {
    for (const auto* list : {&opaque_, &transparent_})
        for (const Item& item : *list) {
            if (item.mesh->primitive() != Primitive::Triangles) continue;
            if (clip != nullptr && !item.shadow_rect.intersects(*clip)) continue;
            ensure_mesh(*item.mesh);
            set_matrix(depth_model_, item.world);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.mesh->indices().size()), GL_UNSIGNED_INT,
                           nullptr);
            ++draw_calls_;
        }
}

// The map is kept from frame to frame: only where a caster appeared, went, moved or changed its
// model is it cleared and drawn again, with every caster that reaches there; a change of the
// light's view, of the map's size or a frame without shadows redraws it whole.
void Renderer::shadow_pass() {
    shadows_active_ = false;
    const DirectionalLight* sun = lights_.sun;
    if (sun == nullptr || !sun->shadows()) {
        shadow_damage_.invalidate();
        return;
    }
    ensure_shadow_map(sun->shadow_map_size());
    if (shadow_fbo_.empty()) return;
    const Vec2 film = sun->shadow_film_size();
    const Vec2 nf = sun->shadow_near_far();
    const Mat4 light_view = glm::inverse(without_scale(sun->world_matrix()));
    const Mat4 light_proj = glm::orthoLH_NO(-film.x / 2, film.x / 2, -film.y / 2, film.y / 2, nf.x, nf.y);
    const Mat4 view_proj = light_proj * light_view;
    if (view_proj != light_view_proj_) shadow_damage_.invalidate();
    light_view_proj_ = view_proj;
    shadows_active_ = true;

    shadow_damage_.begin();
    for (auto* list : {&opaque_, &transparent_})
        for (Item& item : *list) {
            if (item.mesh->primitive() != Primitive::Triangles) continue;
            item.shadow_rect =
                covered_pixels(light_view_proj_ * item.world, item.mesh->bounds_min(),
                               item.mesh->bounds_max(), shadow_size_, shadow_size_, SHADOW_MARGIN);
            shadow_damage_.add(item.entity->serial(),
                               Signature().add(item.mesh->serial()).add(item.world).value(),
                               item.shadow_rect);
        }
    shadow_damage_.finish(shadow_size_, shadow_size_);
    if (!shadow_damage_.whole() && shadow_damage_.damage().empty()) return;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_.get());
    glViewport(0, 0, shadow_size_, shadow_size_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_CLAMP);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(SHADOW_OFFSET_FACTOR, SHADOW_OFFSET_UNITS);
    use_program(depth_.get());
    set_matrix(depth_light_vp_, light_view_proj_);
    redraw_damage(shadow_damage_, [this](const PixelRect* clip) {
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(clip);
    });
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// --- 3D view ------------------------------------------------------------------------------------

void Renderer::ensure_targets(IntSize fb) {
    if (fb.width == target_size_.width && fb.height == target_size_.height && !resolve_fbo_.empty()) return;
    target_size_ = fb;
    view_damage_.invalidate();
    msaa_fbo_.reset();
    msaa_color_.reset();
    msaa_depth_.reset();
    resolve_fbo_.reset();
    view_color_.reset();
    view_depth_.reset();
    view_color_ = target_texture(GL_RGBA8, fb.width, fb.height, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    view_depth_ = target_texture(GL_DEPTH_COMPONENT24, fb.width, fb.height, GL_DEPTH_COMPONENT,
                                 GL_UNSIGNED_INT, GL_NEAREST);
    const GLuint names[2] = {view_color_.get(), view_depth_.get()};
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    resolve_fbo_ = GlFramebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, names[0], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, names[1], 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        report("The 3D view is drawn straight into the window: its own target cannot be made");
        resolve_fbo_.reset();
        offscreen_failed_ = true;
        return;
    }
    const int samples = scene_samples_;
    if (samples > 1) {
        GLuint rb[2] = {0, 0};
        glGenRenderbuffers(2, rb);
        msaa_color_ = GlRenderbuffer(rb[0]);
        msaa_depth_ = GlRenderbuffer(rb[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, fb.width, fb.height);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, fb.width, fb.height);
        GLuint mfbo = 0;
        glGenFramebuffers(1, &mfbo);
        msaa_fbo_ = GlFramebuffer(mfbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mfbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            report("3D view without multisampling: a target of " + std::to_string(samples) +
                   " samples cannot be made");
            msaa_fbo_.reset();
            msaa_color_.reset();
            msaa_depth_.reset();
            scene_samples_ = 1;
        }
    }
}

// Every model is blended, but where its colour and texture are wholly opaque blending gives what
// it draws: those draws are not blended (a software GL driver then does not read the target).
void Renderer::set_blending(float alpha, const Texture* texture) {
    if (alpha == 1.0f && (texture == nullptr || texture->opaque_))
        glDisable(GL_BLEND);
    else
        glEnable(GL_BLEND);
}

void Renderer::use_program(GLuint program) {
    if (program == bound_program_) return;
    glUseProgram(program);
    bound_program_ = program;
}

void Renderer::begin_surface_pass(const Mat4& view_proj, float fog_density, Vec3 fog_color) {
    ++surface_generation_;
    surface_view_proj_ = view_proj;
    surface_fog_density_ = fog_density;
    surface_fog_color_ = fog_color;
}

const Renderer::SurfaceUniforms& Renderer::use_surface(int variant) {
    constexpr int per_shading = PointLight::MAX_POINT_LIGHTS + 1;
    const bool lighting = variant > 0;
    const bool shadows = variant > per_shading;
    const int points = lighting ? (variant - 1) % per_shading : 0;
    SurfaceProgram& p = surfaces_[static_cast<std::size_t>(variant)];
    if (p.program.empty()) {
        p.program =
            link_program(shaders::SURFACE_VERTEX, shaders::surface_fragment(lighting, shadows, points), {});
        const GlProgram& g = p.program;
        p.u = {loc(g, "u_model"),         loc(g, "u_view_proj"),
               loc(g, "u_normal_matrix"), loc(g, "u_light_view_proj"),
               loc(g, "u_color"),         loc(g, "u_texture"),
               loc(g, "u_ambient"),       loc(g, "u_has_sun"),
               loc(g, "u_sun_dir"),       loc(g, "u_sun_color"),
               loc(g, "u_point_pos"),     loc(g, "u_point_color"),
               loc(g, "u_point_atten"),   loc(g, "u_shadow_map"),
               loc(g, "u_shadow_texel"),  loc(g, "u_eye"),
               loc(g, "u_fog_density"),   loc(g, "u_fog_color")};
        p.generation = 0;
    }
    use_program(p.program.get());
    if (p.generation == surface_generation_) return p.u;
    p.generation = surface_generation_;
    const SurfaceUniforms& u = p.u;
    set_matrix(u.view_proj, surface_view_proj_);
    glUniform1i(u.texture, UNIT_TEXTURE);
    glUniform1f(u.fog_density, surface_fog_density_);
    glUniform3fv(u.fog_color, 1, glm::value_ptr(surface_fog_color_));
    glUniform3fv(u.eye, 1, glm::value_ptr(eye_));
    if (!lighting) return u;
    glUniform3fv(u.ambient, 1, glm::value_ptr(lights_.ambient));
    const bool sun = lights_.sun != nullptr;
    glUniform1i(u.has_sun, sun ? 1 : 0);
    if (sun) {
        const Vec3 dir = lights_.sun->forward();
        const Vec3 col(lights_.sun->color());
        glUniform3fv(u.sun_dir, 1, glm::value_ptr(dir));
        glUniform3fv(u.sun_color, 1, glm::value_ptr(col));
    }
    if (points > 0) {
        glUniform3fv(u.point_pos, points, glm::value_ptr(lights_.point_pos[0]));
        glUniform3fv(u.point_color, points, glm::value_ptr(lights_.point_color[0]));
        glUniform3fv(u.point_atten, points, glm::value_ptr(lights_.point_atten[0]));
    }
    if (shadows) {
        set_matrix(u.light_view_proj, light_view_proj_);
        glUniform1i(u.shadow_map, UNIT_SHADOW);
        glUniform1f(u.shadow_texel, shadow_size_ > 0 ? 1.0f / static_cast<float>(shadow_size_) : 0.0f);
    }
    return u;
}

void Renderer::draw_item(const Item& item, bool overlay) {
    const Entity& e = *item.entity;
    const Mesh& m = *item.mesh;
    const bool lines = m.primitive() == Primitive::Lines;
    // The variant that does what this model needs: lit unless unlit, a line, on the overlay or
    // without lights; shadowed when it receives and the sun's shadows are on.
    const bool lighting = !overlay && !lines && !e.unlit() && lights_.any;
    const bool shadows = lighting && e.shading() == Shading::LitShadowed && shadows_active_;
    const int variant = lighting ? 1 + (shadows ? PointLight::MAX_POINT_LIGHTS + 1 : 0) + lights_.points : 0;
    const SurfaceUniforms& su = use_surface(variant);
    ensure_mesh(m);
    set_matrix(su.model, item.world);
    const Mat3 linear(item.world);
    const float det = glm::determinant(linear);
    const Mat3 normal = std::abs(det) > SINGULAR ? glm::transpose(glm::inverse(linear)) : linear;
    glUniformMatrix3fv(su.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal));
    if (!overlay) {
        if (e.double_sided() || lines)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glFrontFace(det < 0.0f ? GL_CW : GL_CCW);
    }
    const Color tint = e.draw_color();
    const Texture* override_tex = e.texture().get();
    glActiveTexture(GL_TEXTURE0 + UNIT_TEXTURE);
    for (const Submesh& part : m.submeshes()) {
        const Color c = tint * part.color;
        glUniform4f(su.color, c.r, c.g, c.b, c.a);
        const Texture* tex = override_tex != nullptr ? override_tex : part.texture.get();
        set_blending(c.a, tex);
        texture_name(tex);
        glDrawElements(
            lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(part.count), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(part.first) * sizeof(std::uint32_t)));
        ++draw_calls_;
    }
}

// What decides every pixel of the view beyond the models: the camera, the lights, the fog, the
// clear colour, the sky and the shadow map's place. Any change redraws the whole view.
void Renderer::track_view(const Scene& scene, IntSize fb) {
    Signature g;
    g.add(view_).add(proj_).add(scene.clear_color()).add(scene.fog_color()).add(scene.fog_density());
    g.add(lights_.any).add(lights_.ambient).add(lights_.points);
    for (int i = 0; i < lights_.points; ++i)
        g.add(lights_.point_pos[i]).add(lights_.point_color[i]).add(lights_.point_atten[i]);
    g.add(lights_.sun != nullptr ? lights_.sun->serial() : 0);
    if (lights_.sun != nullptr) g.add(lights_.sun->forward()).add(lights_.sun->color());
    g.add(shadows_active_).add(light_view_proj_).add(shadow_size_).add(scene_samples_);
    g.add(sky_entity_ != nullptr ? sky_entity_->serial() : 0);
    if (sky_entity_ != nullptr && sky_entity_->model()) {
        g.add(sky_world_).add(sky_entity_->draw_color()).add(sky_entity_->model()->serial());
        add_textures(g, *sky_entity_, *sky_entity_->model());
    }
    if (offscreen_failed_ || g.value() != view_signature_ || (shadows_active_ && shadow_damage_.whole()))
        view_damage_.invalidate();
    view_signature_ = g.value();

    view_damage_.begin();
    const Mat4 view_proj = proj_ * view_;
    for (auto* list : {&opaque_, &transparent_})
        for (Item& item : *list) {
            const Entity& e = *item.entity;
            Signature sig;
            sig.add(list == &opaque_)
                .add(item.mesh->serial())
                .add(item.world)
                .add(e.draw_color())
                .add(e.unlit());
            sig.add(e.shading()).add(e.double_sided());
            add_textures(sig, e, *item.mesh);
            item.screen_rect = covered_pixels(view_proj * item.world, item.mesh->bounds_min(),
                                              item.mesh->bounds_max(), fb.width, fb.height, VIEW_MARGIN);
            view_damage_.add(e.serial(), sig.value(), item.screen_rect);
        }
    // Where the shadow map changed, the shadow-receiving models that reach there change too.
    if (shadows_active_ && !shadow_damage_.whole()) {
        for (const auto* list : {&opaque_, &transparent_})
            for (const Item& item : *list) {
                const Entity& e = *item.entity;
                if (e.unlit() || e.shading() != Shading::LitShadowed ||
                    item.mesh->primitive() != Primitive::Triangles)
                    continue;
                const ShadowReceiver receiver{item.world, item.mesh->bounds_min(), item.mesh->bounds_max(),
                                              item.shadow_rect};
                for (const PixelRect& d : shadow_damage_.damage())
                    view_damage_.add_damage(shadow_change_on_view(light_view_proj_, shadow_size_, d,
                                                                  SHADOW_LOOKUP_REACH, receiver, view_proj,
                                                                  fb.width, fb.height, VIEW_MARGIN));
            }
    }
    view_damage_.finish(fb.width, fb.height);
}

// Opaque models front to back, the sky, transparent models back to front; with a clip rectangle
// only what reaches into it. The sky comes after the opaque models and only where none of them is
// (its depth is the far plane's, that of the cleared buffer), so that it is not shaded under the
// ground; transparent models blend over it.
void Renderer::draw_view(const Scene& scene, const PixelRect* clip) {
    const Color cc = scene.clear_color();
    glClearColor(cc.r, cc.g, cc.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    for (const Item& item : opaque_)
        if (clip == nullptr || item.screen_rect.intersects(*clip)) draw_item(item, false);
    glFrontFace(GL_CCW);

    if (sky_entity_ != nullptr && sky_entity_->model()) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        use_program(sky_.get());
        glActiveTexture(GL_TEXTURE0 + UNIT_TEXTURE);
        const Mesh& m = *sky_entity_->model();
        ensure_mesh(m);
        for (const Submesh& part : m.submeshes()) {
            const Texture* tex = sky_entity_->texture() ? sky_entity_->texture().get() : part.texture.get();
            set_blending(sky_entity_->draw_color().a, tex);
            texture_name(tex);
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(part.count), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(part.first) * sizeof(std::uint32_t)));
            ++draw_calls_;
        }
        glDepthFunc(GL_LESS);
    }

    glDepthMask(GL_FALSE);
    for (const Item& item : transparent_)
        if (clip == nullptr || item.screen_rect.intersects(*clip)) draw_item(item, false);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
}

// The view's target is kept from frame to frame: only its damaged rectangles are cleared and drawn
// again (the whole of it when the camera, the lights or the sky changed).
void Renderer::scene_pass(Scene& scene, IntSize fb) {
    if (!offscreen_failed_) ensure_targets(fb);
    track_view(scene, fb);
    if (!view_damage_.whole() && view_damage_.damage().empty()) return;
    if (!offscreen_failed_) {
        glBindFramebuffer(GL_FRAMEBUFFER, !msaa_fbo_.empty() ? msaa_fbo_.get() : resolve_fbo_.get());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, fb.width, fb.height);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_CLAMP);

    begin_surface_pass(proj_ * view_, scene.fog_density(), Vec3(scene.fog_color()));
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_.get());
    if (sky_entity_ != nullptr && sky_entity_->model()) {
        use_program(sky_.get());
        const Mat4 sky_rotation = Mat4(Mat3(without_scale(sky_world_)));
        set_matrix(sky_vp_, proj_ * Mat4(Mat3(view_)) * sky_rotation);
        const Color c = sky_entity_->draw_color();
        glUniform4f(sky_color_, c.r, c.g, c.b, c.a);
        glUniform1i(sky_texture_, UNIT_TEXTURE);
    }

    redraw_damage(view_damage_, [&](const PixelRect* clip) { draw_view(scene, clip); });
    // Unbind the shadow map so that the next shadow pass may write it.
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// --- overlay's layer ----------------------------------------------------------------------------

bool Renderer::ensure_layer(IntSize fb) {
    if (layer_failed_) return false;
    if (fb == layer_size_ && !layer_fbo_.empty()) return true;
    layer_damage_.invalidate();
    layer_fbo_.reset();
    layer_tex_.reset();
    layer_tex_ = target_texture(GL_RGBA8, fb.width, fb.height, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
    const GLuint tex = layer_tex_.get();
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    layer_fbo_ = GlFramebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        report("The overlay is drawn straight into the window: its layer cannot be made");
        layer_fbo_.reset();
        layer_tex_.reset();
        layer_failed_ = true;
        return false;
    }
    layer_size_ = fb;
    return true;
}

// What every overlay entity looks like this frame, against the last: where something changed, the
// layer is cleared and every overlay entity that reaches there is drawn again in its order. Any
// change of a drawn attribute counts: place, size, colour (hover and press included), texture and
// its contents, text; and a change of order, which the layer's tracker finds itself.
bool Renderer::layer_pass(Scene& scene, IntSize fb) {
    if (offscreen_failed_ || overlay_.empty()) {
        layer_damage_.invalidate();  // what the layer holds is stale from here on
        return false;
    }
    if (!ensure_layer(fb)) return false;
    const float a = scene.aspect_ratio();
    const Mat4 ortho = glm::orthoLH_NO(-a / 2, a / 2, -0.5f, 0.5f, -OVERLAY_DEPTH, OVERLAY_DEPTH);
    const Texture* atlas = FontAtlas::instance().texture().get();
    // New glyphs remake the atlas's mipmaps: texts drawn small may change anywhere.
    const std::uint64_t atlas_version = atlas != nullptr ? atlas->version() : 0;
    if (a != layer_aspect_ || atlas_version != layer_atlas_version_) layer_damage_.invalidate();
    layer_aspect_ = a;
    layer_atlas_version_ = atlas_version;

    layer_damage_.begin();
    for (Item& item : overlay_) {
        const Entity& e = *item.entity;
        Signature sig;
        sig.add(item.mesh != nullptr ? item.mesh->serial() : 0)  // 0: a text label
            .add(item.world)
            .add(e.draw_color());
        if (item.text != nullptr) {
            sig.add(item.text->geometry_version());
            item.screen_rect =
                covered_pixels(ortho * item.world, Vec3(item.text->bounds_min_, 0.0f),
                               Vec3(item.text->bounds_max_, 0.0f), fb.width, fb.height, LAYER_MARGIN);
        } else {
            add_textures(sig, e, *item.mesh);
            item.screen_rect = covered_pixels(ortho * item.world, item.mesh->bounds_min(),
                                              item.mesh->bounds_max(), fb.width, fb.height, LAYER_MARGIN);
        }
        layer_damage_.add(e.serial(), sig.value(), item.screen_rect);
    }
    layer_damage_.finish(fb.width, fb.height);
    if (!layer_damage_.whole() && layer_damage_.damage().empty()) return true;

    glBindFramebuffer(GL_FRAMEBUFFER, layer_fbo_.get());
    glViewport(0, 0, fb.width, fb.height);
    overlay_state();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    redraw_damage(layer_damage_, [&](const PixelRect* clip) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw_overlay(ortho, clip);
    });
    glDisable(GL_DEPTH_CLAMP);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    return true;
}

// --- post-process and present ---------------------------------------------------------------------

bool Renderer::ensure_post_program(const Camera& camera) {
    if (camera.post_process_version() == post_version_) return !post_failed_ && !post_.empty();
    post_version_ = camera.post_process_version();
    post_ = PostProgram{};
    post_layered_ = PostProgram{};
    post_failed_ = false;
    if (!camera.post_process()) return false;
    const auto& src = *camera.post_process();
    const std::string vertex =
        src.vertex_source.empty() ? std::string(shaders::POST_VERTEX) : src.vertex_source;
    const auto locate = [](GlProgram program) {
        PostProgram p{std::move(program)};
        p.mvp = loc(p.program, "model_view_projection");
        p.tex = loc(p.program, "tex");
        p.depth = loc(p.program, "depth_tex");
        p.layer = loc(p.program, OVERLAY_LAYER_UNIFORM);
        return p;
    };
    try {
        post_ = locate(link_program(vertex, src.fragment_source, {"vertex_position", "vertex_texcoord"}));
    } catch (const std::exception& e) {
        report(std::string("Post-process shader not used: ") + e.what());
        post_failed_ = true;
        return false;
    }
    // The same shader laying the overlay's layer over its output; without it the layer takes a
    // pass of its own.
    if (const auto layered = with_overlay_layer(src.fragment_source)) {
        try {
            post_layered_ = locate(link_program(vertex, *layered, {"vertex_position", "vertex_texcoord"}));
        } catch (const std::exception&) {
            post_layered_ = PostProgram{};
        }
    }
    return true;
}

void Renderer::full_screen_quad() {
    glBindVertexArray(quad_vao_.get());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++draw_calls_;
}

// The multisampled view (if any) into the single-sampled colour textures where it was drawn again
// this frame; with its depth, all of it.
void Renderer::resolve_view(IntSize fb, bool depth) {
    if (msaa_fbo_.empty()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_.get());
    glDisable(GL_SCISSOR_TEST);
    if (depth || view_damage_.whole()) {
        glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height,
                          GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
        return;
    }
    for (const PixelRect& r : view_damage_.damage())
        glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Without a post-process shader: the view's colours into the window as they are, the layer over
// them in the same pass.
void Renderer::present_pass(IntSize fb, bool layer) {
    if (offscreen_failed_) return;  // drawn straight into the window
    resolve_view(fb, false);
    if (!layer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_.get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    use_program(compose_.get());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, view_color_.get());
    glUniform1i(compose_view_, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_LAYER);
    glBindTexture(GL_TEXTURE_2D, layer_tex_.get());
    glUniform1i(compose_layer_, UNIT_LAYER);
    full_screen_quad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// The layer alone over the window (a post-process shader that the layer could not join).
void Renderer::layer_over_window(IntSize fb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    use_program(layer_over_.get());
    glActiveTexture(GL_TEXTURE0 + UNIT_LAYER);
    glBindTexture(GL_TEXTURE_2D, layer_tex_.get());
    glUniform1i(layer_over_layer_, UNIT_LAYER);
    full_screen_quad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::post_pass(Scene& scene, IntSize fb, bool layer) {
    const bool joined = layer && !post_layered_.empty();
    const PostProgram& p = joined ? post_layered_ : post_;
    resolve_view(fb, p.depth >= 0);  // the depth only for a shader that reads it
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    use_program(p.program.get());
    set_matrix(p.mvp, Mat4(1.0f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, view_color_.get());
    glUniform1i(p.tex, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, view_depth_.get());
    glUniform1i(p.depth, UNIT_DEPTH);
    if (joined) {
        glActiveTexture(GL_TEXTURE0 + UNIT_LAYER);
        glBindTexture(GL_TEXTURE_2D, layer_tex_.get());
        glUniform1i(p.layer, UNIT_LAYER);
    }
    for (const auto& [name, value] : scene.camera().shader_inputs()) {
        const GLint l = glGetUniformLocation(p.program.get(), name.c_str());
        if (l < 0) continue;
        std::visit(
            [l](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, float>)
                    glUniform1f(l, v);
                else if constexpr (std::is_same_v<V, Vec2>)
                    glUniform2fv(l, 1, glm::value_ptr(v));
                else if constexpr (std::is_same_v<V, Vec3>)
                    glUniform3fv(l, 1, glm::value_ptr(v));
                else
                    glUniform4fv(l, 1, glm::value_ptr(v));
            },
            value);
    }
    full_screen_quad();
    glActiveTexture(GL_TEXTURE0 + UNIT_LAYER);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    if (layer && !joined) layer_over_window(fb);
}

// --- overlay --------------------------------------------------------------------------------------

void Renderer::draw_text(const Text& text, const Mat4& mvp) {
    const auto& verts = text.geometry();
    if (verts.empty()) return;
    if (text.vao_.empty() || text.vao_.context() != context_) {
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const auto stride = static_cast<GLsizei>(sizeof(TextVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TextVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TextVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TextVertex, color)));
        text.vao_.assign(vao, context_);
        text.vbo_.assign(vbo, context_);
        text.uploaded_version_ = 0;
        text.uploaded_capacity_ = 0;
    } else {
        glBindVertexArray(text.vao_.name());
        glBindBuffer(GL_ARRAY_BUFFER, text.vbo_.name());
    }
    if (text.uploaded_version_ != text.geometry_version()) {
        const std::size_t bytes = verts.size() * sizeof(TextVertex);
        if (bytes > text.uploaded_capacity_) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), verts.data(), GL_DYNAMIC_DRAW);
            text.uploaded_capacity_ = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
        }
        text.uploaded_version_ = text.geometry_version();
    }
    set_matrix(text_mvp_, mvp);
    const Color c = text.draw_color();
    glUniform4f(text_color_, c.r, c.g, c.b, c.a);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++draw_calls_;
}

// The states the overlay is drawn with: no depth (order alone decides), nothing clipped by depth,
// both faces, blended.
void Renderer::overlay_state() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The overlay farthest first; with a clip rectangle only what reaches into it.
void Renderer::draw_overlay(const Mat4& ortho, const PixelRect* clip) {
    begin_surface_pass(ortho, 0.0f, Vec3(0.0f));
    bool text_ready = false;
    // Every text was laid out while gathering, so the atlas is complete for this frame.
    const Texture* atlas = FontAtlas::instance().texture().get();
    for (const Item& item : overlay_) {
        if (clip != nullptr && !item.screen_rect.intersects(*clip)) continue;
        if (item.text != nullptr) {
            if (!text_ready) {
                text_ready = true;
                glEnable(GL_BLEND);
                use_program(text_.get());
                glUniform1i(text_atlas_, UNIT_TEXTURE);
                glActiveTexture(GL_TEXTURE0 + UNIT_TEXTURE);
                texture_name(atlas);
            }
            draw_text(*item.text, ortho * item.world);
        } else {
            text_ready = false;
            draw_item(item, true);
        }
    }
}

// Straight into the window, over the view (when the layer is not used).
void Renderer::overlay_pass(Scene& scene, IntSize fb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_SCISSOR_TEST);
    overlay_state();
    const float a = scene.aspect_ratio();
    draw_overlay(glm::orthoLH_NO(-a / 2, a / 2, -0.5f, 0.5f, -OVERLAY_DEPTH, OVERLAY_DEPTH), nullptr);
    glDisable(GL_DEPTH_CLAMP);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// --- the frame ------------------------------------------------------------------------------------

void Renderer::render(Scene& scene, IntSize fb, bool profile, FrameStats& stats) {
    if (fb.width <= 0 || fb.height <= 0) return;
    using clock = std::chrono::steady_clock;
    draw_calls_ = 0;
    // Whatever is bound, the first use binds its program.
    bound_program_ = ~GLuint{0};
    const Camera& camera = scene.camera();
    const float aspect = static_cast<float>(fb.width) / static_cast<float>(fb.height);
    view_ = camera.view_matrix();
    proj_ = camera.projection_matrix(aspect);
    eye_ = camera.world_position();
    bool post = camera.post_process() && ensure_post_program(camera);
    if (!camera.post_process()) ensure_post_program(camera);  // forgets a removed shader
    auto t0 = clock::now();
    // With profiling on, the time of the GL work issued since the last lap.
    const auto lap = [&](double& slot) {
        if (!profile) return;
        glFinish();
        slot = ms_since(t0);
        t0 = clock::now();
    };
    gather(scene);
    shadow_pass();
    lap(stats.shadow_ms);
    scene_pass(scene, fb);
    post = post && !offscreen_failed_;  // the shader reads the view's own target
    lap(stats.scene_ms);
    const bool layer = layer_pass(scene, fb);
    lap(stats.overlay_ms);
    if (post)
        post_pass(scene, fb, layer);
    else
        present_pass(fb, layer);
    lap(stats.post_ms);
    if (!layer) {
        overlay_pass(scene, fb);
        double direct = 0.0;
        lap(direct);
        stats.overlay_ms += direct;
    }
    stats.draw_calls = draw_calls_;
    stats.shadow_redrawn = shadows_active_ ? shadow_damage_.damaged_fraction() : 0.0;
    stats.view_redrawn = view_damage_.damaged_fraction();
    stats.overlay_redrawn = layer ? layer_damage_.damaged_fraction() : (overlay_.empty() ? 0.0 : 1.0);
    use_program(0);
}

Image Renderer::read_pixels(IntSize fb) const {
    Image img;
    img.width = fb.width;
    img.height = fb.height;
    img.rgba.resize(static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height) * 4);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fb.width, fb.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = static_cast<std::size_t>(fb.width) * 4;
    for (int y = 0; y < fb.height; ++y)
        std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * row,
                    raw.data() + static_cast<std::size_t>(fb.height - 1 - y) * row, row);
    return img;
}

}  // namespace quorvex::engine::detail
