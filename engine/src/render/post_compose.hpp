// INTERNAL. The post-process shader and the overlay's layer in one full-screen pass: the program's
// fragment stage is given a main of the engine's own that runs the program's main, then lays the
// overlay's layer (premultiplied colours) over what it wrote. No GL: tested without a context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::engine::detail {

// The name of the layer's sampler in the composed stage.
inline constexpr const char* OVERLAY_LAYER_UNIFORM = "quorvex_overlay_layer";

// The fragment source that also composes the layer, or nothing when the source is not one the
// engine can see through: no #version line, or other than one vec4 output (or gl_FragColor).
std::optional<std::string> with_overlay_layer(std::string_view fragment_source);

}  // namespace quorvex::engine::detail
