// Console lines about the pictures that the program reads from files the operator chose (the
// pitcher's photo, the fence logos), the same wherever a picture is read.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// A picture refused for its size before anything of it was decoded: larger than `maximo` pixels on
// a side, which is what one texture holds, or, with `datos_de_mas`, within that but with far more
// data in its file than a picture of its size needs.
inline std::string imagen_demasiado_grande(std::string_view ruta, int ancho, int alto, int maximo,
                                           bool datos_de_mas = false) {
    return "Imagen demasiado grande: " + std::string(ruta) + " (" + std::to_string(ancho) + " x " +
           std::to_string(alto) + " píxeles, " +
           (datos_de_mas ? std::string("con muchos más datos de los que necesitan")
                         : "máximo " + std::to_string(maximo) + " por lado") +
           ")";
}

}  // namespace quorvex
