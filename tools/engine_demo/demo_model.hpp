// The demo's .glb model: a lamp post of two named parts (a grey post and a textured, turned head),
// written with tinygltf so that the engine's loader reads a real binary glTF file.
#pragma once

#include <filesystem>

namespace quorvex::engine_demo {

// Writes the model; throws std::runtime_error when the file cannot be written.
void write_demo_model(const std::filesystem::path& path);

}  // namespace quorvex::engine_demo
