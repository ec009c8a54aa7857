// The view camera, its optional full-screen post-process shader, and the orbit camera rig.
// Owns: the camera's lens (horizontal field of view, clip planes), the post-process shader sources
// with their uniform values, and the orbit camera's mouse and key control. The renderer compiles
// and draws the shader; nothing here touches GL.
#pragma once

#include "quorvex/engine/entity.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvex::engine {

// A full-screen shader over the rendered 3D view (never over the overlay), GLSL 1.40 or later.
// Inputs the engine provides: attributes `vertex_position` (vec4) and `vertex_texcoord` (vec2),
// uniforms `model_view_projection` (mat4), `tex` (the view's colour) and `depth_tex` (its depth).
// An empty vertex source takes the engine's own, which hands `texcoord` (vec2) to the fragment stage.
// The overlay is laid over the shader's output in the same pass when its fragment stage has one
// `vec4` output (or writes gl_FragColor); otherwise in a pass of its own.
struct PostProcessShader {
    std::string vertex_source;
    std::string fragment_source;
};
using ShaderValue = std::variant<float, Vec2, Vec3, Vec4>;

class Camera : public Entity {
public:
    explicit Camera(Entity* parent = nullptr);

    // Horizontal field of view in degrees (the vertical one follows the window's aspect).
    float fov() const { return fov_; }
    void set_fov(float degrees) { fov_ = degrees; }
    float near_clip() const;  // 1 m while a post-process shader is installed
    float far_clip() const { return far_; }
    void set_clip_planes(float near_clip, float far_clip) {
        near_ = near_clip;
        far_ = far_clip;
    }
    Mat4 view_matrix() const;
    Mat4 projection_matrix(float aspect) const;

    void set_post_process(PostProcessShader shader);
    void clear_post_process();
    const std::optional<PostProcessShader>& post_process() const { return post_; }
    // Sets a uniform of the post-process shader (kept across frames; unknown names are ignored).
    void set_shader_input(std::string_view name, ShaderValue value);
    const std::vector<std::pair<std::string, ShaderValue>>& shader_inputs() const { return inputs_; }
    // Bumped whenever the shader sources change.
    std::uint64_t post_process_version() const { return post_version_; }

    // Clip planes without a post-process shader.
    static constexpr float DEFAULT_NEAR = 0.1f;
    static constexpr float DEFAULT_FAR = 1000.0f;
    static constexpr float POST_PROCESS_NEAR = 1.0f;

private:
    float fov_ = 60.0f;
    float near_ = DEFAULT_NEAR;
    float far_ = DEFAULT_FAR;
    std::optional<PostProcessShader> post_;
    std::vector<std::pair<std::string, ShaderValue>> inputs_;
    std::uint64_t post_version_ = 0;
};

// Orbit camera rig: holds the scene's view camera as a child on its local z axis at the camera
// distance (negative: behind the pivot), looking along the rig's +z. Right-drag turns and tilts,
// middle-drag pans (faster the farther the camera), the wheel moves the zoom target by a fraction of
// itself (not while the pointer is over the overlay), right button + W/A/S/D/Q/E moves the rig; the
// camera distance eases towards the zoom target every frame. Positions, rotations and zoom set from
// outside hold, and the mouse goes on from there.
class OrbitCamera : public Entity {
public:
    explicit OrbitCamera(Entity* parent = nullptr);

    void update() override;
    void input(std::string_view key) override;

    float zoom_target() const { return zoom_target_; }
    void set_zoom_target(float z) { zoom_target_ = z; }
    // The view camera's local z.
    float camera_distance() const;
    void set_camera_distance(float z);
    // Both at once, with no easing.
    void set_zoom(float z) {
        set_zoom_target(z);
        set_camera_distance(z);
    }
    // Makes the scene's view camera this rig's child again at the current zoom target.
    void attach_camera();

    // Rates (pointer movement in overlay units).
    float rotation_speed = 200.0f;  // degrees per unit of pointer movement
    float pan_speed = 1.0f;         // camera distances per unit of pointer movement
    float zoom_step = 0.125f;       // fraction of the zoom target per wheel notch
    float zoom_smoothing = 8.0f;    // per second
    float move_speed = 10.0f;       // parent units per second
    static constexpr float DEFAULT_ZOOM = -10.0f;

private:
    float zoom_target_ = DEFAULT_ZOOM;
};

}  // namespace quorvex::engine
