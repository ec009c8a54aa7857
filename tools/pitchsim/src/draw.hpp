// Internal to the pitch renderer: turns a plan into pixels.
//
// The static part of a video (field, light, objects at rest, glare) is drawn once into a Backdrop;
// each frame then adds the pitcher and the motion-blurred ball and passes through the lens (blur,
// sensor noise, JPEG artefacts). Images are 8-bit BGR; plan colours are RGB 0..1.
#pragma once

#include <opencv2/core.hpp>

#include "plan.hpp"

namespace quorvex::pitchsim::detail {

struct Backdrop {
    cv::Mat field;  // 8-bit BGR, lit, with the objects at rest
    cv::Mat light;  // CV_32FC3 BGR multipliers of the scene's light, per pixel
    cv::Mat glare;  // 8-bit BGR, added over every frame
};

Backdrop draw_backdrop(const Plan& plan);

// Draws frame `index` of the plan on top of the backdrop.
cv::Mat draw_frame(const Plan& plan, const Backdrop& backdrop, int index);

}  // namespace quorvex::pitchsim::detail
