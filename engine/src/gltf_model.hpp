// INTERNAL. Binary glTF models: loading through tinygltf (images decoded by OpenCV) into a shared
// tree of named parts, and making that tree into child entities. No GL.
#pragma once

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/mesh.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::engine::detail {

struct ModelNode {
    std::string name;
    Vec3 position{0.0f};
    Vec3 rotation{0.0f};
    Vec3 scale{1.0f};
    std::shared_ptr<const Mesh> mesh;
    std::vector<ModelNode> children;
};

struct ModelAsset {
    std::vector<ModelNode> roots;
};

// Throws std::runtime_error when the file cannot be read as glTF.
std::shared_ptr<const ModelAsset> load_gltf(const std::filesystem::path& path);
// Adds the model's parts as named child entities of `holder`.
void instantiate(Entity& holder, const ModelAsset& model);
// Finds the file by the asset lookup, loads it once per file, instantiates it under `holder`.
// A miss or an unreadable file prints one console line and returns false.
bool instantiate_model_file(Entity& holder, std::string_view name);

}  // namespace quorvex::engine::detail
