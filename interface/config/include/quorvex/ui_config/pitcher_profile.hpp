// The `pitcher_profile` record of ui_config.json, which the pitcher card draws and the pitcher
// profile editor writes: its keys and defaults, the built-in profile, and PitcherProfile, the one
// reader and writer of the record. The record may hold any JSON: the card's reading counts a key of
// another kind as absent, the editor shows what it holds as text, and a save replaces the keys it
// writes and keeps every other key of the record as it is.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "quorvex/ui_config/claves.hpp"

namespace quorvex::ui_config {

inline constexpr const char* PITCHER_PROFILE_KEY = "pitcher_profile";

// The record's keys: three texts and a list of stat rows.
inline constexpr const char* PP_NAME = "name";
inline constexpr const char* PP_TEAM = "team";
inline constexpr const char* PP_PHOTO = "photo";
inline constexpr const char* PP_STATS = "stats";
// A stat row's keys: its label, the value shown beside the bar, the bar's percentage (a number)
// and its colour (six hexadecimal digits without "#").
inline constexpr const char* STAT_LABEL = "label";
inline constexpr const char* STAT_VAL = "val";
inline constexpr const char* STAT_PCT = "pct";
inline constexpr const char* STAT_COLOR = "color";

// A stat row's bar while its key is absent: half the track, cyan. So is a `pct` that is not a
// finite number and an empty `color`.
inline constexpr int DEFAULT_STAT_PCT = 50;
inline constexpr const char* DEFAULT_STAT_COLOR = "00FFFF";

// The stat rows the editor offers.
inline constexpr int STAT_ROWS = 4;

// One stat row: as the card reads it (label trimmed and never empty, `val` as stored, `pct` finite,
// `color` trimmed) and as the editor stores it.
struct StatPitcher {
    std::string label;
    std::string val;
    double pct = DEFAULT_STAT_PCT;
    std::string color = DEFAULT_STAT_COLOR;
};

// A stored stat row's four values as the editor's entries show them.
struct StatMostrada {
    std::string label;
    std::string val;
    std::string pct;
    std::string color;
};

// What the editor's save stores: the three texts and the stat rows, top to bottom.
struct PerfilElegido {
    std::string name;
    std::string team;
    std::string photo;
    std::vector<StatPitcher> stats;
};

class PitcherProfile {
public:
    // Any JSON; one that is no object reads as an empty record.
    explicit PitcherProfile(Json record = Json::object());
    // The record the card shows while the file holds none: "DARIO QUELLEN" of "ZORZALES" with the
    // placeholder photo "assets/pitcher_placeholder.png" and four rows.
    static PitcherProfile incorporado();

    // --- the card's reading ------------------------------------------------------------------------
    // Each trimmed; a number reads as its JSON text, a value of any other kind as empty.
    std::string name() const;
    std::string team() const;
    std::string photo() const;
    // The rows of `stats` in order, with the texts read as above; a row that is no object, or whose
    // label is empty, is left out; a `stats` that is no list has none. `pct`: a number, or a text
    // that holds one, else DEFAULT_STAT_PCT; `color`: DEFAULT_STAT_COLOR where empty.
    std::vector<StatPitcher> stats() const;

    // --- what the editor shows ---------------------------------------------------------------------
    // The stored value as text (json_text), empty when absent.
    std::string name_mostrado() const;
    std::string team_mostrado() const;
    std::string photo_mostrado() const;
    // The i-th element of `stats`: each key's stored value as text, and where a key is absent (or
    // the row is no object, or there is no i-th row) the blank row's "", "", "50", "00FFFF".
    StatMostrada stat_mostrada(std::size_t i) const;

    // --- the editor's save -------------------------------------------------------------------------
    // `name`, `team`, `photo` and `stats` replaced by the chosen ones (a key already stored keeps its
    // place, one added goes at the end), each row written with its keys in the order label, val,
    // pct, color; the record's other keys are kept as they are.
    void set(const PerfilElegido& elegido);

    const Json& record() const& { return record_; }
    Json record() && { return std::move(record_); }

private:
    Json record_;
};

}  // namespace quorvex::ui_config
