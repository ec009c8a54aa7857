// The `pitcher_profile` record of ui_config.json, which the pitcher card draws and the pitcher
// profile editor writes: its keys and the editor's number of stat rows. The record may hold any
// JSON: the card reads it by its own rules (a key of another kind counts as absent), the editor
// shows what it holds as text.
#pragma once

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

// The stat rows the editor offers.
inline constexpr int STAT_ROWS = 4;

}  // namespace quorvex::ui_config
