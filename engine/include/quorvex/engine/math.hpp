// Vector maths of the engine: GLM types under the engine's names, the rotation convention and colours.
// Owns: the world convention (metres, y up, z forward, x right: left-handed) and Euler rotations
// in degrees applied as Ry * Rx * Rz. Never touches GL or the window.
#pragma once

#include <glm/glm.hpp>

#include <string_view>

namespace quorvex::engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;
// RGBA, each component 0..1.
using Color = glm::vec4;

// Rotation matrix of Euler angles in degrees (x, y, z), applied as Ry * Rx * Rz:
// +y turns +z towards +x, +x tilts +z downwards (90 looks straight down), +z turns +x towards +y.
Mat3 rotation_matrix(Vec3 rotation_degrees);
// Euler angles in degrees (x in -90..90) of a pure rotation matrix, inverse of rotation_matrix.
Vec3 euler_from_matrix(const Mat3& rotation);
// Rotation (x, y, 0) in degrees whose +z axis points along `direction` (zero vector: 0, 0, 0).
Vec3 look_rotation(Vec3 direction);
// Translation * rotation * scale.
Mat4 compose_transform(Vec3 position, Vec3 rotation_degrees, Vec3 scale);
// The same transform with its scale taken out: unit axes, same origin.
Mat4 without_scale(const Mat4& transform);

namespace color {
constexpr Color white{1, 1, 1, 1};
constexpr Color black{0, 0, 0, 1};
constexpr Color clear{0, 0, 0, 0};
constexpr Color gray{0.5f, 0.5f, 0.5f, 1};
// Components given on a 0..255 scale.
constexpr Color rgba255(float r, float g, float b, float a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
// "#RRGGBB" or "RRGGBB" (either case); throws std::invalid_argument for any other text.
Color from_hex(std::string_view hex, float alpha = 1.0f);
// Mixed towards white (amount > 0) or towards black (amount < 0); alpha kept.
Color tint(Color c, float amount);
}  // namespace color

}  // namespace quorvex::engine
