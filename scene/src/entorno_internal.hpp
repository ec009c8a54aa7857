// INTERNAL to the stadium module: what its three source files (the build and logos, the strike-zone
// grid, the field themes) share. Nothing outside scene/src/entorno*.cpp includes it.
#pragma once

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/scene/entorno.hpp"

#include <cstdint>
#include <memory>

namespace quorvex::engine {
class Mesh;
}

namespace quorvex::scene::entorno::detail {

// A colour written as 0xRRGGBB, opaque.
constexpr engine::Color hex(std::uint32_t rgb) { return color_de(rgb); }

// A stadium entity (parent nullptr: the world root) with its name, model, transform and colour.
engine::Entity& pieza(engine::Entity* padre, const char* nombre, std::shared_ptr<const engine::Mesh> modelo,
                      engine::Vec3 posicion, engine::Vec3 rotacion, engine::Vec3 escala, engine::Color color);

}  // namespace quorvex::scene::entorno::detail
