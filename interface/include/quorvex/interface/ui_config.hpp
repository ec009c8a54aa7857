// The interface configuration file ui_config.json: its one in-memory table, the table of its keys,
// reading it (once, when the interface manager is made) and writing it (whole, after every change).
//
// The file holds one JSON object, written with four spaces of indentation, every member and element
// on a line of its own, every character outside ASCII as a \u escape, "{}" and "[]" for empty
// containers and no line break after the closing brace; keys keep the order they were read in and
// keys added later go at the end. It is read and written through the program's settings-file rules
// (common/settings_file.hpp): a regular file of at most 1 MiB, written atomically, through a
// symbolic link and keeping its mode. A missing file gives the default table ("Dark Glass", no panel
// places); so does a file that exists but cannot be used, after one console line, and the first
// write keeps it beside itself as "ui_config.json.bad" so that what the operator had is not lost.
// A key whose value has another JSON form than its entry in CLAVES_UI counts as absent for that
// key. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvex/common/console.hpp"
#include "quorvex/common/settings_file.hpp"
#include "quorvex/interface_windows/video_settings.hpp"

namespace quorvex::interface {

using Json = nlohmann::ordered_json;

inline constexpr const char* UI_CONFIG_FILE = "ui_config.json";

// JSON forms of the file's values.
enum class Forma { texto, numero, booleano, tabla, lista };

struct ClaveUi {
    std::string_view nombre;
    Forma forma;
};

// The keys of the file with the form each must have.
inline constexpr ClaveUi CLAVES_UI[] = {
    {"theme", Forma::texto},               // interface theme name
    {"positions", Forma::tabla},           // panel key -> [x, y]
    {"scales", Forma::tabla},              // panel key -> number
    {"pinned", Forma::tabla},              // panel key -> true / false
    {"video_settings", Forma::tabla},      // CLAVES_VIDEO
    {"custom_ui_theme", Forma::tabla},     // the custom interface theme's eight colours
    {"custom_ui_layout", Forma::texto},    // "Horizontal" or "Vertical"
    {"tema_campo", Forma::texto},          // field theme name
    {"custom_field_theme", Forma::tabla},  // the custom field theme's six colours
    {"logos_barda", Forma::lista},         // five fence logo paths
    {"logo_barda", Forma::texto},          // one fence logo for all five slots
    {"hora_sol", Forma::numero},           // hour of the time-of-day slider
    {"pitcher_profile", Forma::tabla},     // the pitcher card's record
};

// The keys of the `video_settings` record (named by the video settings window, which writes it).
inline constexpr ClaveUi CLAVES_VIDEO[] = {
    {interface_windows::VS_FULLSCREEN, Forma::booleano}, {interface_windows::VS_RESOLUCION, Forma::texto},
    {interface_windows::VS_SOMBRAS, Forma::booleano},    {interface_windows::VS_RES_SOMBRAS, Forma::texto},
    {interface_windows::VS_ANTIALIASING, Forma::texto},  {interface_windows::VS_LIMITE_FPS, Forma::booleano},
    {interface_windows::VS_NIEBLA, Forma::numero},
};

// True when `v` has the form `forma` (any JSON number counts as a number; true and false do not).
bool tiene_forma(const Json& v, Forma forma);
// The value under `clave` of the object `tabla` when it has the form `forma`; nullptr when `tabla`
// is no object, the key is absent or its value has another form.
const Json* valor_de(const Json& tabla, std::string_view clave, Forma forma);
// The same with the form that `claves` gives the key (std::logic_error for a key not listed).
template <std::size_t N>
const Json* valor_de(const Json& tabla, std::string_view clave, const ClaveUi (&claves)[N]);
Forma forma_de(std::string_view clave, const ClaveUi* claves, std::size_t n);

// Typed reads of the object `tabla` with a default for an absent value or one of another form.
std::string texto_de(const Json& tabla, std::string_view clave, std::string_view defecto);
double numero_de(const Json& tabla, std::string_view clave, double defecto);
bool booleano_de(const Json& tabla, std::string_view clave, bool defecto);

// The default table of a missing or broken file.
Json default_ui_config();
// The file's text for `config` (the exact form above).
std::string texto_ui_config(const Json& config);

// The one in-memory configuration table with the file it is read from and written to. Every panel,
// title and builder holds the manager's one ConfigUi by reference and writes the whole file after
// each change it makes.
class ConfigUi {
public:
    // Reads the file once (cargar_ui_config): its object, else the default table. A write that
    // fails is said on `consola` and in `registro` (the log file), once until one succeeds.
    ConfigUi(std::filesystem::path archivo, ConsoleSink consola, LogSink registro);

    Json& tabla() { return tabla_; }
    const Json& tabla() const { return tabla_; }
    const std::filesystem::path& archivo() const { return archivo_.path(); }

    // The value under a key of CLAVES_UI when it has that key's form, else nullptr.
    const Json* valor(std::string_view clave) const { return valor_de(tabla_, clave, CLAVES_UI); }
    // The object under a key of CLAVES_UI; an empty one takes the key's place (at the end when the
    // key is absent) when it holds none.
    Json& tabla_de(std::string_view clave);

    // guardar_ui_config: the whole table; a failed write (false) is said once, and the table keeps
    // the change for the next write.
    bool guardar();

private:
    SettingsFile archivo_;
    Json tabla_;
};

template <std::size_t N>
const Json* valor_de(const Json& tabla, std::string_view clave, const ClaveUi (&claves)[N]) {
    return valor_de(tabla, clave, forma_de(clave, claves, N));
}

}  // namespace quorvex::interface
