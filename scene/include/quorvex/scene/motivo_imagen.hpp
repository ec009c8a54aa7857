// Why a picture file could not be read, as the console lines about the operator's pictures (the
// pitcher's photo, the fence logos) give it after their own opening: the program's line for a
// picture refused for its size or for what its reading took, else the reader's own text.
#pragma once

#include "quorvex/common/imagenes.hpp"
#include "quorvex/engine/texture.hpp"

#include <exception>
#include <string>

namespace quorvex::scene {

inline std::string motivo_imagen(const std::exception& e) {
    if (const auto* grande = dynamic_cast<const engine::ImageTooLarge*>(&e))
        return imagen_demasiado_grande(grande->path().string(), grande->size().width, grande->size().height,
                                       engine::MAX_TEXTURE_SIDE);
    if (const auto* costosa = dynamic_cast<const engine::ImageTooCostly*>(&e)) {
        const bool memoria = costosa->bound() == engine::ImageTooCostly::Bound::Memory;
        return imagen_demasiado_costosa(costosa->path().string(), costosa->size().width,
                                        costosa->size().height, costosa->bounds().time.count(),
                                        memoria ? costosa->bounds().memory_bytes >> 20 : 0);
    }
    return e.what();
}

}  // namespace quorvex::scene
