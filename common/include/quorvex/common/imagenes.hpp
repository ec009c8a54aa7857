// Console lines about the pictures that the program reads from files the operator chose (the
// pitcher's photo, the fence logos), the same wherever a picture is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvex {

// A picture refused for its size before anything of it was decoded: larger than `maximo` pixels on
// a side, which is what one texture holds.
inline std::string imagen_demasiado_grande(std::string_view ruta, int ancho, int alto, int maximo) {
    return "Imagen demasiado grande: " + std::string(ruta) + " (" + std::to_string(ancho) + " x " +
           std::to_string(alto) + " píxeles, máximo " + std::to_string(maximo) + " por lado)";
}

// A picture whose reading was cut off at what a picture of its size may take: `milisegundos` of
// time, or, when `megabytes` is given, that much memory.
inline std::string imagen_demasiado_costosa(std::string_view ruta, int ancho, int alto,
                                            std::int64_t milisegundos, std::uint64_t megabytes = 0) {
    char limite[64];
    if (megabytes > 0)
        std::snprintf(limite, sizeof limite, "%llu MB de memoria",
                      static_cast<unsigned long long>(megabytes));
    else
        std::snprintf(limite, sizeof limite, "%.1f s", static_cast<double>(milisegundos) / 1000.0);
    return "Imagen demasiado costosa de leer: " + std::string(ruta) + " (" + std::to_string(ancho) + " x " +
           std::to_string(alto) + " píxeles, más de " + limite + ")";
}

}  // namespace quorvex
