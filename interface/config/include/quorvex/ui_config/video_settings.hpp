// The `video_settings` record of ui_config.json: its seven keys, the values the video settings
// window shows for an absent key, the window's three fixed lists, and the readings of its values
// that the program applies (the window size of `resolucion`, the shadow-map size of `res_sombras`,
// the fog density of `niebla`).
//
// Who reads which key: the interface manager when it is made (`fullscreen`, `resolucion`,
// `limite_fps`) and 0.5 s later (`sombras`, `res_sombras`); the entry module before the window
// opens (`antialiasing`); the stadium, through the interface manager, whenever it applies a field
// theme (`niebla`). Only the video settings window writes the record, always all seven keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quorvex/ui_config/claves.hpp"

namespace quorvex::ui_config {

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

// The fog density: the window's slider runs from 0.0 to 0.03 in steps of 0.001, and a stored
// density beyond those ends is read as the nearer one (at 0.03 the far fence still shows through).
inline constexpr double NIEBLA_MIN = 0.0;
inline constexpr double NIEBLA_MAX = 0.03;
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

// Whether `text` gives two whole numbers joined by "x", however large, each with blanks around it
// and a sign allowed ("1600x900", "0x0", "99999999999x9"). Any other text (another separator,
// words, a third part) is no stored size: it changes nothing and is passed over silently.
bool da_dos_enteros(std::string_view text);
// `resolucion`: two whole numbers joined by "x", width first ("1600x900"), each one an int holds;
// nothing for any other text.
std::optional<WindowSize> parse_resolucion(std::string_view text);
// The size a stored `resolucion` asks for: the one it names when it is at least 1 x 1, else nothing.
std::optional<WindowSize> tamano_pedido(std::string_view resolucion);

// One console line for a stored `resolucion` that the window does not take as it is, naming the
// text and `usado`, the size the window has instead: "Resolución \"0x0\" no válida: ventana de
// 1920x1080" for a text that names no size of at least 1 x 1, else "Resolución \"8192x8192\" no cabe
// en la pantalla: ventana de 1920x1080".
std::string aviso_resolucion(std::string_view resolucion, WindowSize usado);

// `res_sombras`: the whole number inside the first pair of parentheses that holds only digits
// ("Ultra (8192)" gives 8192); DEFAULT_SHADOW_MAP_SIZE without one, or for a value that is not a text.
int shadow_map_size(const Json& res_sombras);

// The record as stored, read key by key by the rule of its use (a value of another form than its
// key's is absent, but for `res_sombras`, whose value that is no text gives 2048).
class VideoSettings {
public:
    explicit VideoSettings(Json record = Json::object());

    bool fullscreen() const;                        // false when absent
    std::optional<std::string> resolucion() const;  // the stored text
    bool sombras() const;                           // false when absent
    // The shadow map's side: shadow_map_size of the stored label; that of "Alta (4096)" when absent.
    int tamano_sombras() const;
    std::optional<bool> limite_fps() const;
    // The stored density within NIEBLA_MIN to NIEBLA_MAX, else nothing.
    std::optional<double> niebla() const;

    // What the video settings window shows: the stored value (a text as its JSON text), else the
    // window's default.
    std::string resolucion_mostrada() const;
    std::string res_sombras_mostrada() const;
    std::string antialiasing_mostrado() const;
    bool limite_fps_mostrado() const;
    double niebla_mostrada() const;  // within NIEBLA_MIN to NIEBLA_MAX

    const Json& record() const { return record_; }

private:
    Json record_;
};

// What "Aplicar" of the video settings window stores: all seven keys.
struct VideoElegido {
    bool fullscreen = DEFAULT_FULLSCREEN;
    std::string resolucion = DEFAULT_RESOLUCION;
    bool sombras = DEFAULT_SOMBRAS;
    std::string antialiasing = DEFAULT_ANTIALIASING;
    bool limite_fps = DEFAULT_LIMITE_FPS;
    double niebla = DEFAULT_NIEBLA;
    std::string res_sombras = DEFAULT_RES_SOMBRAS;
};

}  // namespace quorvex::ui_config
