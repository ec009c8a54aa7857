// Small helpers shared by the engine tests.
#pragma once

#include "quorvex/engine/math.hpp"

#include <gtest/gtest.h>

namespace quorvex::engine::testing_helpers {

// A post-process shader of the picture kind: each channel to the power 1/gamma.
inline constexpr const char* GAMMA_POST_PROCESS = R"(#version 140
in vec2 texcoord;
uniform sampler2D tex;
uniform float gamma;
out vec4 color;
void main() {
    vec4 c = texture(tex, texcoord);
    color = vec4(pow(clamp(c.rgb, 0.0, 1.0), vec3(1.0 / gamma)), c.a);
})";

inline void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace quorvex::engine::testing_helpers
