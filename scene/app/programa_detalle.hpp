// Internal to the entry module: the stages of start-up and the frame hook with their inputs made
// explicit, for iniciar(), the entry module's tests and the screenshot tool. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"

namespace quorvex::scene::programa::detalle {

inline constexpr const char* UI_CONFIG_FILE = "ui_config.json";
inline constexpr std::string_view MSAA_POR_DEFECTO = "2x";

// The scene's look at start-up.
inline constexpr float CAMPO_DE_VISION = 70.0f;  // horizontal, degrees
inline constexpr const char* COLOR_VENTANA = "#87CEEB";
inline constexpr const char* COLOR_NIEBLA = "#B4D2E6";
inline constexpr float DENSIDAD_NIEBLA = 0.008f;
inline constexpr engine::Vec3 DIRECCION_SOL{1.0f, -1.0f, -1.0f};
inline constexpr engine::Vec2 PELICULA_SOMBRAS{150.0f, 150.0f};
inline constexpr float SOMBRAS_CERCA = -200.0f;
inline constexpr float SOMBRAS_LEJOS = 200.0f;
inline constexpr const char* TEXTURA_CIELO = "cielo.png";

// The current view's button colours after a rebuild.
inline constexpr const char* ACENTO = "#0A84FF";
inline constexpr const char* ACENTO_CYBER_NEON = "#FF007F";
inline constexpr const char* BOTON_INACTIVO = "#2C2C2E";

// Step 3: the multisample count stored in `archivo` under video_settings/antialiasing ("2x" 2,
// "4x" 4, "8x" 8, anything else 0). A failure prints "Error cargando config para MSAA: {e}" and
// takes "2x".
int leer_msaa(const std::filesystem::path& archivo = UI_CONFIG_FILE);
int muestras_de(std::string_view antialiasing);

// Steps 5 and 6: the application, borderless over the main monitor, with `muestras` samples per
// pixel and the frame-rate counter shown.
std::unique_ptr<engine::Application> crear_aplicacion(int muestras);

// Steps 9 to 17 in the current application: lens, sky, colours and fog, sun, ambient light, the
// stadium, the camera rig, the picture shader and the ball following `tracker`. Fills the module
// state of programa.hpp (sky_env, sun, camara_libre, modo_actual, pelota) and the save and
// preview state.
void construir_escena(engine::Application& app, tracker::RealTimeTracker& tracker);

// Steps 19 to 22 through crear_interfaz; without it, the stadium shows the default field theme.
void crear_interfaz_manager(engine::Application& app);

// Step 24: the update check with the manifest address of the updater's settings.
void iniciar_actualizador(engine::Application& app, const char* argv0);

// The frame hook at wall-clock time `ahora` (seconds) for `tracker`.
void actualizar(tracker::RealTimeTracker& tracker, double ahora);
// The wall clock, seconds.
double reloj();
// The preview texture of the current preview panel (nullptr before the first refresh).
std::shared_ptr<engine::Texture> video_tex();

// After the frame loop: the updater, the interface, the application and the tracker's threads
// end, in this order; nothing is saved.
void terminar(tracker::RealTimeTracker* tracker);

}  // namespace quorvex::scene::programa::detalle
