// Shader compiling and linking for the renderer.
#include "gl_objects.hpp"

#include <stdexcept>

namespace quorvex::engine::detail {

namespace {
// Reads a shader's compile log; a reported length of zero still gives a one-character buffer, so
// log.data() always points at storage.
std::string shader_log(GLuint shader) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(shader, len, nullptr, log.data());
    return log;
}

// Compiles one stage; on failure it deletes the shader before throwing, so no name is left behind,
// and the message names the stage from `type`.
GLuint compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = shader_log(s);
        glDeleteShader(s);
        throw std::runtime_error(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader does not compile: " + log);
    }
    return s;
}
}  // namespace

GlProgram link_program(const std::string& vertex, const std::string& fragment,
                       const std::vector<const char*>& attributes) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    // The vertex shader already exists here, so a fragment failure deletes it before rethrowing.
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    // GlProgram owns the name from here, so the throw on a failed link deletes the program too.
    GlProgram program(glCreateProgram());
    glAttachShader(program.get(), vs);
    glAttachShader(program.get(), fs);
    // Attribute i gets location i; bindings take effect only at link time, hence before
    // glLinkProgram.
    for (std::size_t i = 0; i < attributes.size(); ++i)
        glBindAttribLocation(program.get(), static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(program.get());
    // Attached shaders are only flagged here and live on with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint len = 0;
        glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &len);
        std::string log(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
        glGetProgramInfoLog(program.get(), len, nullptr, log.data());
        throw std::runtime_error("shader program does not link: " + log);
    }
    return program;
}

}  // namespace quorvex::engine::detail
