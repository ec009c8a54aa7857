// The `pitcher_profile` record: the built-in profile, the card's reading, the editor's texts and
// its save.
#include "quorvex/ui_config/pitcher_profile.hpp"

#include <cmath>
#include <tuple>

#include "quorvex/common/texto.hpp"

namespace quorvex::ui_config {

namespace {

// A text field as the card reads it: a text as it is, a number as its JSON text, anything else
// empty.
std::string texto(const Json& tabla, const char* clave) {
    // A missing key gives empty text, and so does a boolean, null, list or table under it.
    const auto it = tabla.find(clave);
    if (it == tabla.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A number keeps its JSON text, so 60 gives "60" and 2.5 gives "2.5".
    if (it->is_number()) return it->dump();
    return {};
}

std::string recortado(const Json& tabla, const char* clave) {
    // Name, team, photo, label and colour pass through sin_blancos, so a label that sin_blancos
    // leaves empty counts as absent in stats().
    return std::string(sin_blancos(texto(tabla, clave)));
}

// A percentage: a finite number, or a text that holds one; anything else is DEFAULT_STAT_PCT.
double pct_de(const Json& fila) {
    const auto it = fila.find(STAT_PCT);
    // The default is set first, so a missing key, a boolean or null all end as DEFAULT_STAT_PCT.
    double v = DEFAULT_STAT_PCT;
    if (it == fila.end()) return v;
    if (it->is_number()) {
        v = it->get<double>();
    } else if (it->is_string()) {
        v = leer_numero(it->get_ref<const std::string&>(), DEFAULT_STAT_PCT);  // "+60" reads as 60
    }
    // The finiteness check covers both branches; the value is not clamped, so 150 stays 150 and -5
    // stays -5.
    return std::isfinite(v) ? v : DEFAULT_STAT_PCT;
}

}  // namespace

// A record that is not an object (null, list, text) becomes an empty object, so every reader sees
// its fields as missing instead of failing on the type.
PitcherProfile::PitcherProfile(Json record)
    : record_(record.is_object() ? std::move(record) : Json::object()) {}

PitcherProfile PitcherProfile::incorporado() {
    Json stats = Json::array();
    // Four rows, each value a text and each pct a whole number.
    for (const auto& [label, val, pct, color] :
         {std::tuple{"ERA", "2.15", 85, "00FFFF"}, std::tuple{"SO", "34", 60, "FF007F"},
          std::tuple{"BB", "8", 25, "FF9500"}, std::tuple{"STA", "85%", 85, "00FF00"}})
        stats.push_back({{STAT_LABEL, label}, {STAT_VAL, val}, {STAT_PCT, pct}, {STAT_COLOR, color}});
    return PitcherProfile(Json{{PP_NAME, "DARIO QUELLEN"},
                               {PP_TEAM, "ZORZALES"},
                               {PP_PHOTO, "assets/pitcher_placeholder.png"},
                               {PP_STATS, std::move(stats)}});
}

// These read through recortado, unlike the *_mostrado readers below, which show the stored value
// untrimmed and of any type.
std::string PitcherProfile::name() const { return recortado(record_, PP_NAME); }
std::string PitcherProfile::team() const { return recortado(record_, PP_TEAM); }
std::string PitcherProfile::photo() const { return recortado(record_, PP_PHOTO); }

std::vector<StatPitcher> PitcherProfile::stats() const {
    std::vector<StatPitcher> filas;
    // A missing stats key or one that is not a list gives no rows.
    const Json* stats = valor_de(record_, PP_STATS, Forma::lista);
    if (stats == nullptr) return filas;
    for (const Json& fila : *stats) {
        // Skipped rows shift the indices: the n-th StatPitcher need not be stored row n, while
        // stat_mostrada(i) indexes the stored rows, skipped ones included.
        if (!fila.is_object()) continue;
        std::string label = recortado(fila, STAT_LABEL);
        if (label.empty()) continue;
        std::string color = recortado(fila, STAT_COLOR);
        // A colour that is missing or empty after trimming falls back to DEFAULT_STAT_COLOR.
        if (color.empty()) color = DEFAULT_STAT_COLOR;
        // The value is read with texto, not recortado, so it keeps its blanks as stored.
        filas.push_back({std::move(label), texto(fila, STAT_VAL), pct_de(fila), std::move(color)});
    }
    return filas;
}

std::string PitcherProfile::name_mostrado() const { return mostrado_de(record_, PP_NAME, {}); }
std::string PitcherProfile::team_mostrado() const { return mostrado_de(record_, PP_TEAM, {}); }
std::string PitcherProfile::photo_mostrado() const { return mostrado_de(record_, PP_PHOTO, {}); }

StatMostrada PitcherProfile::stat_mostrada(std::size_t i) const {
    const Json* stats = valor_de(record_, PP_STATS, Forma::lista);
    // An index past the stored rows, or a missing list, reads this empty object, so label and
    // value show empty and pct and colour show their defaults.
    const Json ninguna = Json::object();
    const Json& fila = stats != nullptr && i < stats->size() ? (*stats)[i] : ninguna;
    // The pct default is the to_string text of DEFAULT_STAT_PCT, which has six decimals.
    return {mostrado_de(fila, STAT_LABEL, {}), mostrado_de(fila, STAT_VAL, {}),
            mostrado_de(fila, STAT_PCT, std::to_string(DEFAULT_STAT_PCT)),
            mostrado_de(fila, STAT_COLOR, DEFAULT_STAT_COLOR)};
}

// Only name, team, photo and stats are overwritten; other keys of the record stay. Nothing is
// written to the file here.
void PitcherProfile::set(const PerfilElegido& elegido) {
    Json stats = Json::array();
    for (const StatPitcher& fila : elegido.stats) {
        Json row = Json::object();
        row[STAT_LABEL] = fila.label;
        row[STAT_VAL] = fila.val;
        // The pct goes back as a number, so a row read from the text "+60" is stored as 60.
        row[STAT_PCT] = fila.pct;
        row[STAT_COLOR] = fila.color;
        stats.push_back(std::move(row));
    }
    record_[PP_NAME] = elegido.name;
    record_[PP_TEAM] = elegido.team;
    record_[PP_PHOTO] = elegido.photo;
    record_[PP_STATS] = std::move(stats);
}

}  // namespace quorvex::ui_config
