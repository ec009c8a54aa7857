// The interface configuration file ui_config.json, owned here and nowhere else: its one in-memory
// table, the table of its keys with the form each must have, the typed reads of every key with its
// default, and the one write path (each change is made through a setter of ConfigUi, which writes
// the whole file). The overlay, the settings windows and the entry module all go through it.
//
// The file holds one JSON object, written with four spaces of indentation, every member and element
// on a line of its own, every character outside ASCII as a \u escape, "{}" and "[]" for empty
// containers and no line break after the closing brace; keys keep the order they were read in and
// keys added later go at the end. It is read and written through the program's settings-file rules
// (common/settings_file.hpp): a regular file of at most 1 MiB, written atomically, through a
// symbolic link and keeping its mode; a write that fails is said once. A missing file gives the
// default table ("Dark Glass", no panel places); so does a file that exists but cannot be used,
// after one console line, and the first write keeps it beside itself as "ui_config.json.bad" so
// that what the operator had is not lost. A key whose value has another JSON form than its entry in
// CLAVES_UI counts as absent for that key. Main thread only.
//
// The records' own keys and readings: video_settings.hpp, custom_themes.hpp, fence_logos.hpp,
// pitcher_profile.hpp.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvex/common/console.hpp"
#include "quorvex/common/settings_file.hpp"
#include "quorvex/ui_config/claves.hpp"
#include "quorvex/ui_config/fence_logos.hpp"
#include "quorvex/ui_config/pitcher_profile.hpp"
#include "quorvex/ui_config/video_settings.hpp"

namespace quorvex::ui_config {

inline constexpr const char* UI_CONFIG_FILE = "ui_config.json";

// The keys of the file with the form each must have.
inline constexpr ClaveUi CLAVES_UI[] = {
    {"theme", Forma::texto},      // interface theme name
    {"positions", Forma::tabla},  // panel key -> [x, y]
    {"scales", Forma::tabla},     // panel key -> number
    {"pinned", Forma::tabla},     // panel key -> true / false
    {"video_settings", Forma::tabla},
    {"custom_ui_theme", Forma::tabla},     // the custom interface theme's eight colours
    {"custom_ui_layout", Forma::texto},    // "Horizontal" or "Vertical"
    {"tema_campo", Forma::texto},          // field theme name
    {"custom_field_theme", Forma::tabla},  // the custom field theme's six colours
    {"logos_barda", Forma::lista},         // five fence logo paths
    {"logo_barda", Forma::texto},          // one fence logo for all five slots
    {"hora_sol", Forma::numero},           // hour of the time-of-day slider
    {"pitcher_profile", Forma::tabla},     // the pitcher card's record
};

// The default table of a missing or broken file.
Json default_ui_config();
// The file's text for `config` (the exact form above).
std::string texto_ui_config(const Json& config);

// A panel's or title's stored place: a point of the interface layer, or of its panel's units. A
// stored place beyond LUGAR_LEJANO on an axis reads as LUGAR_LEJANO there (far off the window all
// the same, and a number a float holds).
using Lugar = std::array<double, 2>;
inline constexpr double LUGAR_LEJANO = 1e6;

// The one in-memory configuration table with the file it is read from and written to. Every panel,
// title, builder and settings window holds the manager's one ConfigUi by reference. Each setter
// changes the table and writes the whole file; a failed write (false) leaves the change in the
// table for the next write.
class ConfigUi {
public:
    // Reads the file once (cargar_ui_config): its object, else the default table. A write that
    // fails is said on `consola` and in `registro` (the log file), once until one succeeds.
    ConfigUi(std::filesystem::path archivo, ConsoleSink consola, LogSink registro);

    // The table as it stands (to look at; changes go through the setters).
    const Json& tabla() const { return tabla_; }

    // --- themes ----------------------------------------------------------------------------------
    // `theme`: the stored interface theme, else `defecto`.
    std::string tema(std::string_view defecto) const;
    bool set_tema(std::string_view nombre);
    // `tema_campo`: the stored field theme, else nothing (the stadium's default theme).
    std::optional<std::string> tema_campo() const;
    bool set_tema_campo(std::string_view nombre);

    // --- movable panels and titles (`positions`, `scales`, `pinned`, under the panel's key) --------
    // The tables `positions`, `scales` and `pinned` in the table from now on, empty where absent
    // (the first panel of a build adds them).
    void anadir_tablas_de_paneles();
    // A stored [x, y] of two numbers, else nothing.
    std::optional<Lugar> lugar(std::string_view clave) const;
    // Stores the place rounded to three decimals.
    bool set_lugar(std::string_view clave, Lugar lugar);
    // A stored number, else nothing.
    std::optional<double> escala(std::string_view clave) const;
    // Stores the scale rounded to three decimals.
    bool set_escala(std::string_view clave, double escala);
    // A stored true or false, else false.
    bool fijado(std::string_view clave) const;
    bool set_fijado(std::string_view clave, bool fijado);

    // --- the `video_settings` record (video_settings.hpp) ------------------------------------------
    VideoSettings video() const;
    // Stores all seven keys: an existing record keeps its order and gains missing keys at its end.
    bool set_video(const VideoElegido& elegido);

    // --- the custom themes (custom_themes.hpp) -----------------------------------------------------
    // `custom_ui_theme`: the stored object (its values as they are), else nothing.
    std::optional<Json> colores_ui_personalizados() const;
    bool set_colores_ui_personalizados(const Json& colores);
    // `custom_ui_layout`: the stored text, else LAYOUT_HORIZONTAL.
    std::string diseno_personalizado() const;
    bool set_diseno_personalizado(std::string_view diseno);
    // Both at once, one write ("Restablecer" of the interface theme editor).
    bool set_tema_ui_personalizado(const Json& colores, std::string_view diseno);
    // `custom_field_theme`: the stored object (its values as they are), else nothing.
    std::optional<Json> colores_campo_personalizados() const;
    bool set_colores_campo_personalizados(const Json& colores);

    // --- the fence logos (fence_logos.hpp) ---------------------------------------------------------
    // The logos a build puts on the fence, in order. With `logos_barda` stored as a list, entry i
    // goes to slot i (a list shorter than five leaves the other slots alone; entries past the fifth
    // and entries that are not texts are passed over). Otherwise one image for all five: the stored
    // `logo_barda`, or LOGO_BARDA_DEFAULT.
    std::vector<LogoBarda> logos_de_barda() const;
    // What the fence logo window shows and keeps: the five slots' images (a slot without a stored
    // text shows the one image for all), then any entries the stored list holds past the fifth.
    Json lista_de_logos() const;
    // Stores the window's list as `logos_barda`.
    bool set_logos_barda(const Json& lista);

    // --- the time of day ---------------------------------------------------------------------------
    // `hora_sol`: the stored hour, else nothing.
    std::optional<double> hora_sol() const;
    bool set_hora_sol(double hora);

    // --- the pitcher card's record (pitcher_profile.hpp) -------------------------------------------
    // `pitcher_profile`: the stored record, else nothing (the card then shows
    // PitcherProfile::incorporado()).
    std::optional<PitcherProfile> perfil_pitcher() const;
    bool set_perfil_pitcher(const PitcherProfile& perfil);

private:
    // The object under a key of CLAVES_UI; an empty one takes the key's place (at the end when the
    // key is absent) when it holds none.
    Json& tabla_de(std::string_view clave);
    // The one write: the whole table.
    bool guardar();

    SettingsFile archivo_;
    Json tabla_;
};

// The entry module's early read, before the window opens: the stored `video_settings`/
// `antialiasing`, "2x" when absent. Throws std::runtime_error saying why for a file that is
// missing or cannot be used, and for values of the wrong kind (the entry module then takes "2x").
std::string leer_antialiasing(const std::filesystem::path& archivo);

}  // namespace quorvex::ui_config
