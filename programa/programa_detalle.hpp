// Internal to the entry module: the settings of start-up and the stages that need nothing of the
// program state, for Programa, the entry module's tests and the screenshot tool. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "quorvex/common/console.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/ui_config/ui_config.hpp"

namespace quorvex::programa::detalle {

// The interface's configuration file, whose antialiasing setting is read before the window opens.
inline constexpr const char* UI_CONFIG_FILE = ui_config::UI_CONFIG_FILE;
inline constexpr std::string_view MSAA_POR_DEFECTO = ui_config::DEFAULT_ANTIALIASING;
// The window's title and its class on the desktop.
inline constexpr std::string_view NOMBRE_VENTANA = "Quorvex";

// The scene's look at start-up.
inline constexpr float CAMPO_DE_VISION = 70.0f;  // horizontal, degrees
// The window's clear colour and the fog's: the day's sky and fog of the default field theme.
inline constexpr engine::Color COLOR_VENTANA = scene::entorno::color_de(scene::entorno::clasico::CIELO);
inline constexpr engine::Color COLOR_NIEBLA = scene::entorno::color_de(scene::entorno::clasico::NIEBLA);
inline constexpr engine::Vec3 DIRECCION_SOL{1.0f, -1.0f, -1.0f};
inline constexpr const char* TEXTURA_CIELO = "cielo.png";

// The current view's button colours after a rebuild.
inline constexpr const char* ACENTO = "#0A84FF";
inline constexpr const char* ACENTO_CYBER_NEON = "#FF007F";
inline constexpr const char* BOTON_INACTIVO = "#2C2C2E";

// Step 3: the multisample count stored in `archivo` under video_settings/antialiasing ("2x" 2,
// "4x" 4, "8x" 8, anything else 0). A failure prints "Error cargando config para MSAA: {e}" on
// `consola` and takes "2x".
int leer_msaa(const std::filesystem::path& archivo, const ConsoleSink& consola);
int muestras_de(std::string_view antialiasing);

// Steps 5 and 6: the application, borderless over the main monitor, titled and classed "Quorvex",
// with `muestras` samples per pixel and the frame-rate counter shown; the engine's console lines go to
// `consola`.
std::unique_ptr<engine::Application> crear_aplicacion(int muestras, ConsoleSink consola);

// The wall clock, seconds.
double reloj();

}  // namespace quorvex::programa::detalle
