// INTERNAL to the scene asset generator. Meshes built from simple solids (boxes, tubes, discs,
// spheres) in glTF's own frame (right-handed, y up, +z towards the viewer of the model's front),
// and the binary glTF writer (tinygltf) with the pictures embedded as PNG. CPU only.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::scene_assets {

// A rectangle of a picture in glTF texture coordinates (u to the right, v down from the top).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    glm::vec2 at(float s, float t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t add_vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv);
    // A triangle whose front is the side its corners' normals point to (the corners are put in
    // counter-clockwise order as seen from there).
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // A quad of four corners in order around it, with one normal and the picture rect laid on it:
    // corner 0 at (u0, v1), 1 at (u1, v1), 2 at (u1, v0), 3 at (u0, v0).
    void add_quad(const glm::vec3 (&corners)[4], glm::vec3 normal, UvRect uv);
    // The other mesh moved by `transform` (normals turned with it).
    void append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.0f));
    void scale(float factor);
    std::size_t triangle_count() const { return indices.size() / 3; }
};

// A box of half sizes `half` around the origin, placed by `transform`; each face takes the whole
// rect with its longer side along u.
void add_box(MeshData& mesh, const glm::mat4& transform, glm::vec3 half, UvRect uv);
// A round tube (a cone frustum when the radii differ) from `a` to `b` with `segments` sides:
// around the tube runs along u, from a to b along v. Caps take their rect as a disc.
void add_tube(MeshData& mesh, glm::vec3 a, glm::vec3 b, float radius_a, float radius_b, int segments,
              UvRect side, std::optional<UvRect> cap_a = std::nullopt,
              std::optional<UvRect> cap_b = std::nullopt);
// Part of a thin round shell about the z axis from z0 to z1, angles in degrees from +x towards
// +y, seen from both sides (outer and inner faces).
void add_shell(MeshData& mesh, float radius, float z0, float z1, float from_deg, float to_deg, int segments,
               UvRect uv);
// A prism of `sides` sides standing on y = y0 up to y1 (a plinth).
void add_prism(MeshData& mesh, float radius, float y0, float y1, int sides, UvRect side, UvRect top);
// A sphere of `radius` around the origin: u is the longitude from +z towards +x, v runs from the
// top (+y) down to the bottom.
void add_sphere(MeshData& mesh, float radius, int segments, int rings);

struct Material {
    std::string name;
    glm::vec4 base_color{1.0f};
    std::vector<std::uint8_t> png;  // the base colour picture; empty: none
};

struct Part {
    std::string name;
    MeshData mesh;
    int material = 0;
};

// Writes one root node `root_name` with every part as a named child node. Throws
// std::runtime_error when the file cannot be written.
void write_glb(const std::filesystem::path& path, const std::string& root_name,
               const std::vector<Material>& materials, const std::vector<Part>& parts);

}  // namespace quorvex::scene_assets
