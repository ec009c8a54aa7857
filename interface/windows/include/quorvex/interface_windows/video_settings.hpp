// The `video_settings` record of ui_config.json: its seven keys, the values the video settings
// window shows for an absent key, the window's three fixed lists, and the two readings of its texts
// that the program applies (the window size of `resolucion`, the shadow-map size of `res_sombras`).
//
// Who reads which key: the interface manager when it is made (`fullscreen`, `resolucion`,
// `limite_fps`) and 0.5 s later (`sombras`, `res_sombras`); the entry module before the window
// opens (`antialiasing`); the stadium whenever it applies a field theme (`niebla`). Only the video
// settings window writes the record, always all seven keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvex/common/console.hpp"
#include "quorvex/scene/entorno.hpp"

namespace quorvex::engine {
class Application;
}

namespace quorvex::interface_windows {

inline constexpr const char* VIDEO_SETTINGS_KEY = "video_settings";

// Keys in the order in which a new record is written.
inline constexpr const char* VS_FULLSCREEN = "fullscreen";
inline constexpr const char* VS_RESOLUCION = "resolucion";
inline constexpr const char* VS_SOMBRAS = "sombras";
inline constexpr const char* VS_ANTIALIASING = "antialiasing";
inline constexpr const char* VS_LIMITE_FPS = "limite_fps";
inline constexpr const char* VS_NIEBLA = "niebla";
inline constexpr const char* VS_RES_SOMBRAS = "res_sombras";

// What the window shows for an absent key.
inline constexpr bool DEFAULT_FULLSCREEN = false;
inline constexpr const char* DEFAULT_RESOLUCION = "1280x720";
inline constexpr bool DEFAULT_SOMBRAS = false;
inline constexpr const char* DEFAULT_RES_SOMBRAS = "Alta (4096)";
inline constexpr const char* DEFAULT_ANTIALIASING = "2x";
inline constexpr bool DEFAULT_LIMITE_FPS = false;
inline constexpr double DEFAULT_NIEBLA = 0.008;

// The fog slider: 0.0 to 0.03 in steps of 0.001.
inline constexpr double NIEBLA_MIN = 0.0;
inline constexpr double NIEBLA_MAX = scene::entorno::DENSIDAD_NIEBLA_MAX;
inline constexpr double NIEBLA_STEP = 0.001;

// The frame-rate cap of the energy-saving mode.
inline constexpr double LIMITE_FPS_VALUE = 30.0;

inline constexpr std::string_view RESOLUCIONES[] = {"1920x1080", "1600x900", "1366x768",
                                                    "1280x720",  "1024x768", "800x600"};
inline constexpr std::string_view RES_SOMBRAS[] = {"Muy Baja (512)", "Baja (1024)",  "Media (2048)",
                                                   "Alta (4096)",    "Ultra (8192)", "Extrema (16384)"};
inline constexpr std::string_view ANTIALIASING[] = {"Apagado", "2x", "4x", "8x"};

// Shadow-map size of a label without a pair of parentheses that hold only digits.
inline constexpr int DEFAULT_SHADOW_MAP_SIZE = 2048;

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// `resolucion`: two whole numbers joined by "x", width first ("1600x900"); nothing for any other
// text (another separator, words, a third part).
std::optional<WindowSize> parse_resolucion(std::string_view text);

// One console line for a stored `resolucion` that the window does not take as it is, naming the
// text and `usado`, the size the window has instead: "Resolución \"0x0\" no válida: ventana de
// 1920x1080" for a text that names no size of at least 1 x 1, else "Resolución \"8192x8192\" no cabe
// en la pantalla: ventana de 1920x1080".
std::string aviso_resolucion(std::string_view resolucion, WindowSize usado);

// Sizes a framed window to the stored `resolucion`: the size it names, which the application cuts
// to what the main monitor takes (engine::Application::set_window_size). A text that names no
// size of at least 1 x 1 leaves the window as it is. Whenever the window ends at another size than
// the one named, aviso_resolucion goes to `consola`. True when the window was sized (the caller
// centres it).
bool ajustar_ventana(engine::Application& app, std::string_view resolucion, const ConsoleSink& consola);

// `res_sombras`: the whole number inside the first pair of parentheses that holds only digits
// ("Ultra (8192)" gives 8192); DEFAULT_SHADOW_MAP_SIZE without one, or for a value that is not a text.
int shadow_map_size(const nlohmann::ordered_json& res_sombras);

}  // namespace quorvex::interface_windows
