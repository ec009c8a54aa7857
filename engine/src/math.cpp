// Rotation convention (Ry * Rx * Rz, degrees) and colour helpers. No GL.
#include "quorvex/engine/math.hpp"

#include "quorvex/common/colores.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace quorvex::engine {

namespace {
// Below this, cos(x) counts as zero when taking Euler angles apart (x at +-90 degrees).
constexpr float GIMBAL_EPSILON = 1e-6f;
}  // namespace

Mat3 rotation_matrix(Vec3 r) {
    const float x = glm::radians(r.x), y = glm::radians(r.y), z = glm::radians(r.z);
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // GLM is column-major: m[column][row].
    const Mat3 rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    const Mat3 ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    const Mat3 rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    return ry * rx * rz;
}

Vec3 euler_from_matrix(const Mat3& m) {
    // With R = Ry Rx Rz: R[1][2] = -sin x, R[0][2] = sin y cos x, R[2][2] = cos y cos x,
    // R[1][0] = cos x sin z, R[1][1] = cos x cos z (row, column).
    auto at = [&](int row, int col) { return m[col][row]; };
    const float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y, z;
    if (std::abs(std::cos(x)) > GIMBAL_EPSILON) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return glm::degrees(Vec3(x, y, z));
}

Vec3 look_rotation(Vec3 d) {
    if (glm::dot(d, d) <= 0.0f) return Vec3(0.0f);
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return {glm::degrees(pitch), glm::degrees(yaw), 0.0f};
}

Mat4 compose_transform(Vec3 position, Vec3 rotation_degrees, Vec3 scale) {
    const Mat3 r = rotation_matrix(rotation_degrees);
    Mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) m[c] = Vec4(r[c] * scale[c], 0.0f);
    m[3] = Vec4(position, 1.0f);
    return m;
}

Mat4 without_scale(const Mat4& m) {
    Mat4 r(1.0f);
    for (int c = 0; c < 3; ++c) {
        const Vec3 a(m[c]);
        const float len = glm::length(a);
        Vec3 unit(0.0f);
        unit[c] = 1.0f;
        r[c] = Vec4(len > 0.0f ? a / len : unit, 0.0f);
    }
    r[3] = m[3];
    return r;
}

namespace color {

Color from_hex(std::string_view hex, float alpha) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    const std::optional<Rgb255> v = rgb_de_hex(hex);
    if (!v) throw std::invalid_argument("colour is not six hexadecimal digits: " + std::string(hex));
    return {(*v)[0] / 255.0f, (*v)[1] / 255.0f, (*v)[2] / 255.0f, alpha};
}

Color tint(Color c, float amount) {
    const Vec3 rgb(c);
    const Vec3 out = amount >= 0.0f ? rgb + (Vec3(1.0f) - rgb) * amount : rgb * (1.0f + amount);
    return {out, c.a};
}

}  // namespace color
}  // namespace quorvex::engine
