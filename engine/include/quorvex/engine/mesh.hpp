// Meshes: vertex and index data of a model, the built-in shapes and meshes from plain lists.
// Owns: the CPU copy of a mesh (made once, shared by every entity that shows it) and its parts
// (submeshes with their own colour and texture, as .glb files carry them). The renderer uploads each
// mesh once into its GPU slots; nothing here touches GL.
#pragma once

#include "quorvex/engine/detail/gpu_slot.hpp"
#include "quorvex/engine/math.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorvex::engine {

class Texture;
namespace detail {
class Renderer;
}

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// Lines are drawn in their own colour (they have no surface to light).
enum class Primitive { Triangles, Lines };

// A run of indices drawn with its own base colour (multiplied by the entity's) and texture
// (replaced by the entity's texture when it has one).
struct Submesh {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    Color color = color::white;
    std::shared_ptr<Texture> texture;
};

class Mesh {
public:
    // One submesh over all indices, white, untextured.
    Mesh(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
         Primitive primitive = Primitive::Triangles);
    Mesh(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices, std::vector<Submesh> submeshes,
         Primitive primitive = Primitive::Triangles);

    // A mesh from vertex positions and triangles (indices into the vertices). Front faces are those
    // whose corners run counter-clockwise as seen from their front. Normals are the average of the
    // faces around each vertex; texture coordinates are the x-y extent mapped to 0..1 unless given.
    // Throws std::invalid_argument for an index out of range or uvs of another count.
    static std::shared_ptr<Mesh> from_lists(std::span<const Vec3> vertices,
                                            std::span<const std::array<std::uint32_t, 3>> triangles,
                                            std::span<const Vec2> uvs = {});

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<Submesh>& submeshes() const { return submeshes_; }
    Primitive primitive() const { return primitive_; }
    Vec3 bounds_min() const { return bounds_min_; }
    Vec3 bounds_max() const { return bounds_max_; }
    // True when some part is drawn with an alpha below 1 (colour or texture).
    bool has_transparent_part() const;
    // Unique among the process's meshes and textures.
    std::uint64_t serial() const { return serial_; }

private:
    friend class detail::Renderer;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Submesh> submeshes_;
    Primitive primitive_;
    Vec3 bounds_min_{0.0f};
    Vec3 bounds_max_{0.0f};
    std::uint64_t serial_ = detail::next_resource_serial();
    mutable detail::GpuSlot vao_{detail::GpuKind::VertexArray};
    mutable detail::GpuSlot vbo_{detail::GpuKind::Buffer};
    mutable detail::GpuSlot ebo_{detail::GpuKind::Buffer};
};

// Built-in meshes, made once and shared.
namespace meshes {
// 1 x 1 in the x-y plane, centred, facing -z; turned 90 about x it lies face-up.
std::shared_ptr<const Mesh> quad();
// Unit cube centred on the origin.
std::shared_ptr<const Mesh> cube();
// The twelve edges of the unit cube.
std::shared_ptr<const Mesh> wireframe_cube();
// Sphere of diameter 1.
std::shared_ptr<const Mesh> sphere();
// Disc of diameter 1 in the x-y plane, facing -z, with `segments` segments (at least 3).
std::shared_ptr<const Mesh> disc(int segments = 32);
// A built-in mesh by name: "quad", "cube", "wireframe_cube", "sphere", "disc"; nullptr otherwise.
std::shared_ptr<const Mesh> by_name(std::string_view name);
}  // namespace meshes

}  // namespace quorvex::engine
