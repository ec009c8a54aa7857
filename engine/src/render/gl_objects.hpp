// INTERNAL. Move-only owners of GL objects (empty state = name 0) and shader compiling.
// Renderer files only.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex::engine::detail {

template <void (*Delete)(GLuint)>
class GlObject {
public:
    GlObject() = default;
    explicit GlObject(GLuint name) : name_(name) {}
    ~GlObject() { reset(); }
    GlObject(GlObject&& o) noexcept : name_(std::exchange(o.name_, 0u)) {}
    GlObject& operator=(GlObject&& o) noexcept {
        if (this != &o) {
            reset();
            name_ = std::exchange(o.name_, 0u);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    GLuint get() const { return name_; }
    bool empty() const { return name_ == 0; }
    void reset() {
        if (name_ != 0) Delete(std::exchange(name_, 0u));
    }

private:
    GLuint name_ = 0;
};

inline void delete_program(GLuint n) { glDeleteProgram(n); }
inline void delete_texture(GLuint n) { glDeleteTextures(1, &n); }
inline void delete_framebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void delete_renderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
inline void delete_buffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void delete_vertex_array(GLuint n) { glDeleteVertexArrays(1, &n); }

using GlProgram = GlObject<delete_program>;
using GlTexture = GlObject<delete_texture>;
using GlFramebuffer = GlObject<delete_framebuffer>;
using GlRenderbuffer = GlObject<delete_renderbuffer>;
using GlBuffer = GlObject<delete_buffer>;
using GlVertexArray = GlObject<delete_vertex_array>;

// Compiles and links; attribute names are bound to their index in `attributes` before linking.
// Throws std::runtime_error with the GL log on failure.
GlProgram link_program(const std::string& vertex, const std::string& fragment,
                       const std::vector<const char*>& attributes);

}  // namespace quorvex::engine::detail
