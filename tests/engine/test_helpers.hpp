// Small helpers shared by the engine tests.
#pragma once

#include "quorvex/engine/math.hpp"

#include <gtest/gtest.h>

namespace quorvex::engine::testing_helpers {

inline void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace quorvex::engine::testing_helpers
