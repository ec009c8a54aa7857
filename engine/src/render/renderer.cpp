// The renderer: one frame in four passes, each setting every GL state it relies on.
//   1. gather   - walk the tree once: world matrices, draw lists, lights, sky
//   2. shadow   - depth of every 3D model from the directional light (while its shadows are on)
//   3. scene    - sky, opaque models, transparent models back to front; into the window, or into
//                 an offscreen target while a post-process shader is installed
//   4. post     - the shader over the view's colour (and depth) on a full-screen quad
//   5. overlay  - orthographic, farthest first, never through the post-process
// Meshes and textures are uploaded once (textures refilled in place); the per-frame lists reuse
// their memory, so a steady frame allocates nothing.
#include "renderer.hpp"

#include "../font.hpp"
#include "../report.hpp"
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
// Below this alpha a model is drawn in the transparent pass.
constexpr float OPAQUE_ALPHA = 0.999f;
// Depth bias of the shadow pass (slope factor, units).
constexpr float SHADOW_OFFSET_FACTOR = 2.0f;
constexpr float SHADOW_OFFSET_UNITS = 4.0f;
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

    surface_ = link_program(shaders::SURFACE_VERTEX, shaders::SURFACE_FRAGMENT, {});
    su_ = {loc(surface_, "u_model"),         loc(surface_, "u_view_proj"),
           loc(surface_, "u_normal_matrix"), loc(surface_, "u_light_view_proj"),
           loc(surface_, "u_color"),         loc(surface_, "u_texture"),
           loc(surface_, "u_mode"),          loc(surface_, "u_has_lights"),
           loc(surface_, "u_ambient"),       loc(surface_, "u_has_sun"),
           loc(surface_, "u_sun_dir"),       loc(surface_, "u_sun_color"),
           loc(surface_, "u_point_count"),   loc(surface_, "u_point_pos"),
           loc(surface_, "u_point_color"),   loc(surface_, "u_point_atten"),
           loc(surface_, "u_shadows"),       loc(surface_, "u_shadow_map"),
           loc(surface_, "u_shadow_texel"),  loc(surface_, "u_eye"),
           loc(surface_, "u_fog_density"),   loc(surface_, "u_fog_color")};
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

// --- passes -------------------------------------------------------------------------------------

void Renderer::ensure_shadow_map(int size) {
    size = shadow_map_size_for(size);
    if (size == shadow_size_ && !shadow_tex_.empty()) return;
    shadow_tex_.reset();
    shadow_fbo_.reset();
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    shadow_tex_ = GlTexture(tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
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

void Renderer::shadow_pass() {
    shadows_active_ = false;
    const DirectionalLight* sun = lights_.sun;
    if (sun == nullptr || !sun->shadows()) return;
    ensure_shadow_map(sun->shadow_map_size());
    if (shadow_fbo_.empty()) return;
    const Vec2 film = sun->shadow_film_size();
    const Vec2 nf = sun->shadow_near_far();
    const Mat4 light_view = glm::inverse(without_scale(sun->world_matrix()));
    const Mat4 light_proj = glm::orthoLH_NO(-film.x / 2, film.x / 2, -film.y / 2, film.y / 2, nf.x, nf.y);
    light_view_proj_ = light_proj * light_view;
    shadows_active_ = true;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_.get());
    glViewport(0, 0, shadow_size_, shadow_size_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(SHADOW_OFFSET_FACTOR, SHADOW_OFFSET_UNITS);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth_.get());
    set_matrix(depth_light_vp_, light_view_proj_);
    for (const auto* list : {&opaque_, &transparent_})
        for (const Item& item : *list) {
            if (item.mesh->primitive() != Primitive::Triangles) continue;
            ensure_mesh(*item.mesh);
            set_matrix(depth_model_, item.world);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.mesh->indices().size()), GL_UNSIGNED_INT,
                           nullptr);
            ++draw_calls_;
        }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::ensure_targets(IntSize fb) {
    if (fb.width == target_size_.width && fb.height == target_size_.height && !resolve_fbo_.empty()) return;
    target_size_ = fb;
    msaa_fbo_.reset();
    msaa_color_.reset();
    msaa_depth_.reset();
    resolve_fbo_.reset();
    view_color_.reset();
    view_depth_.reset();
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    view_color_ = GlTexture(names[0]);
    view_depth_ = GlTexture(names[1]);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fb.width, fb.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, fb.width, fb.height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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

void Renderer::draw_item(const Item& item, bool overlay) {
    const Entity& e = *item.entity;
    const Mesh& m = *item.mesh;
    ensure_mesh(m);
    set_matrix(su_.model, item.world);
    const Mat3 linear(item.world);
    const float det = glm::determinant(linear);
    const Mat3 normal = std::abs(det) > SINGULAR ? glm::transpose(glm::inverse(linear)) : linear;
    glUniformMatrix3fv(su_.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal));
    const bool lines = m.primitive() == Primitive::Lines;
    int mode = 1;
    if (overlay || lines || e.unlit())
        mode = 0;
    else if (e.shading() == Shading::LitShadowed)
        mode = 2;
    glUniform1i(su_.mode, mode);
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
        glUniform4f(su_.color, c.r, c.g, c.b, c.a);
        texture_name(override_tex != nullptr ? override_tex : part.texture.get());
        glDrawElements(
            lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(part.count), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(part.first) * sizeof(std::uint32_t)));
        ++draw_calls_;
    }
}

void Renderer::scene_pass(Scene& scene, IntSize fb) {
    if (!offscreen_failed_) ensure_targets(fb);
    if (!offscreen_failed_) {
        glBindFramebuffer(GL_FRAMEBUFFER, !msaa_fbo_.empty() ? msaa_fbo_.get() : resolve_fbo_.get());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, fb.width, fb.height);
    const Color cc = scene.clear_color();
    glClearColor(cc.r, cc.g, cc.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_CLAMP);
    const Mat4 view_proj = proj_ * view_;

    if (sky_entity_ != nullptr && sky_entity_->model()) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky_.get());
        const Mat4 sky_rotation = Mat4(Mat3(without_scale(sky_world_)));
        set_matrix(sky_vp_, proj_ * Mat4(Mat3(view_)) * sky_rotation);
        const Color c = sky_entity_->draw_color();
        glUniform4f(sky_color_, c.r, c.g, c.b, c.a);
        glUniform1i(sky_texture_, UNIT_TEXTURE);
        glActiveTexture(GL_TEXTURE0 + UNIT_TEXTURE);
        const Mesh& m = *sky_entity_->model();
        ensure_mesh(m);
        for (const Submesh& part : m.submeshes()) {
            texture_name(sky_entity_->texture() ? sky_entity_->texture().get() : part.texture.get());
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(part.count), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(part.first) * sizeof(std::uint32_t)));
            ++draw_calls_;
        }
    }

    glUseProgram(surface_.get());
    set_matrix(su_.view_proj, view_proj);
    set_matrix(su_.light_view_proj, light_view_proj_);
    glUniform1i(su_.texture, UNIT_TEXTURE);
    glUniform1i(su_.shadow_map, UNIT_SHADOW);
    glUniform1i(su_.has_lights, lights_.any ? 1 : 0);
    glUniform3fv(su_.ambient, 1, glm::value_ptr(lights_.ambient));
    const bool sun = lights_.sun != nullptr;
    glUniform1i(su_.has_sun, sun ? 1 : 0);
    if (sun) {
        const Vec3 dir = lights_.sun->forward();
        const Vec3 col(lights_.sun->color());
        glUniform3fv(su_.sun_dir, 1, glm::value_ptr(dir));
        glUniform3fv(su_.sun_color, 1, glm::value_ptr(col));
    }
    glUniform1i(su_.point_count, lights_.points);
    if (lights_.points > 0) {
        glUniform3fv(su_.point_pos, lights_.points, glm::value_ptr(lights_.point_pos[0]));
        glUniform3fv(su_.point_color, lights_.points, glm::value_ptr(lights_.point_color[0]));
        glUniform3fv(su_.point_atten, lights_.points, glm::value_ptr(lights_.point_atten[0]));
    }
    glUniform1i(su_.shadows, shadows_active_ ? 1 : 0);
    glUniform1f(su_.shadow_texel, shadow_size_ > 0 ? 1.0f / static_cast<float>(shadow_size_) : 0.0f);
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_.get());
    glUniform3fv(su_.eye, 1, glm::value_ptr(eye_));
    glUniform1f(su_.fog_density, scene.fog_density());
    const Vec3 fog(scene.fog_color());
    glUniform3fv(su_.fog_color, 1, glm::value_ptr(fog));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    for (const Item& item : opaque_) draw_item(item, false);
    glDepthMask(GL_FALSE);
    for (const Item& item : transparent_) draw_item(item, false);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    // Unbind the shadow map so that the next shadow pass may write it.
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool Renderer::ensure_post_program(const Camera& camera) {
    if (camera.post_process_version() == post_version_) return !post_failed_ && !post_.empty();
    post_version_ = camera.post_process_version();
    post_.reset();
    post_failed_ = false;
    if (!camera.post_process()) return false;
    const auto& src = *camera.post_process();
    try {
        post_ =
            link_program(src.vertex_source.empty() ? std::string(shaders::POST_VERTEX) : src.vertex_source,
                         src.fragment_source, {"vertex_position", "vertex_texcoord"});
    } catch (const std::exception& e) {
        report(std::string("Post-process shader not used: ") + e.what());
        post_failed_ = true;
        return false;
    }
    post_mvp_ = loc(post_, "model_view_projection");
    post_tex_ = loc(post_, "tex");
    post_depth_ = loc(post_, "depth_tex");
    return true;
}

// The multisampled view (if any) into the single-sampled colour and depth textures.
void Renderer::resolve_view(IntSize fb) {
    if (msaa_fbo_.empty()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_.get());
    glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

// Without a post-process shader: the view's colours into the window as they are, and a clear
// depth for the overlay.
void Renderer::present_pass(IntSize fb) {
    if (offscreen_failed_) return;  // drawn straight into the window
    resolve_view(fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Renderer::post_pass(Scene& scene, IntSize fb) {
    resolve_view(fb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(post_.get());
    set_matrix(post_mvp_, Mat4(1.0f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, view_color_.get());
    glUniform1i(post_tex_, 0);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, view_depth_.get());
    glUniform1i(post_depth_, UNIT_DEPTH);
    for (const auto& [name, value] : scene.camera().shader_inputs()) {
        const GLint l = glGetUniformLocation(post_.get(), name.c_str());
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
    glBindVertexArray(quad_vao_.get());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++draw_calls_;
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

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

void Renderer::overlay_pass(Scene& scene, IntSize fb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.width, fb.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float a = scene.aspect_ratio();
    const Mat4 ortho = glm::orthoLH_NO(-a / 2, a / 2, -0.5f, 0.5f, -OVERLAY_DEPTH, OVERLAY_DEPTH);
    GLuint current = 0;
    // Every text was laid out while gathering, so the atlas is complete for this frame.
    const Texture* atlas = FontAtlas::instance().texture().get();
    for (const Item& item : overlay_) {
        if (item.text != nullptr) {
            if (current != text_.get()) {
                current = text_.get();
                glUseProgram(current);
                glUniform1i(text_atlas_, UNIT_TEXTURE);
                glActiveTexture(GL_TEXTURE0 + UNIT_TEXTURE);
                texture_name(atlas);
            }
            draw_text(*item.text, ortho * item.world);
        } else {
            if (current != surface_.get()) {
                current = surface_.get();
                glUseProgram(current);
                set_matrix(su_.view_proj, ortho);
                glUniform1f(su_.fog_density, 0.0f);
                glUniform1i(su_.texture, UNIT_TEXTURE);
            }
            draw_item(item, true);
        }
    }
    glDisable(GL_DEPTH_CLAMP);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void Renderer::render(Scene& scene, IntSize fb, bool profile, FrameStats& stats) {
    if (fb.width <= 0 || fb.height <= 0) return;
    using clock = std::chrono::steady_clock;
    draw_calls_ = 0;
    const Camera& camera = scene.camera();
    const float aspect = static_cast<float>(fb.width) / static_cast<float>(fb.height);
    view_ = camera.view_matrix();
    proj_ = camera.projection_matrix(aspect);
    eye_ = camera.world_position();
    bool post = camera.post_process() && ensure_post_program(camera);
    if (!camera.post_process()) ensure_post_program(camera);  // forgets a removed shader
    auto t0 = clock::now();
    gather(scene);
    shadow_pass();
    if (profile) {
        glFinish();
        stats.shadow_ms = ms_since(t0);
        t0 = clock::now();
    }
    scene_pass(scene, fb);
    post = post && !offscreen_failed_;  // the shader reads the view's own target
    if (profile) {
        glFinish();
        stats.scene_ms = ms_since(t0);
        t0 = clock::now();
    }
    if (post)
        post_pass(scene, fb);
    else
        present_pass(fb);
    if (profile) {
        glFinish();
        stats.post_ms = ms_since(t0);
        t0 = clock::now();
    }
    overlay_pass(scene, fb);
    if (profile) {
        glFinish();
        stats.overlay_ms = ms_since(t0);
    }
    stats.draw_calls = draw_calls_;
    glUseProgram(0);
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
