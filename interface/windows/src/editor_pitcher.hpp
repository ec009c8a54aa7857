// "Editor de Perfil - Pitcher": the name, team, photo and four stat rows of the pitcher card's
// record. "GUARDAR CAMBIOS" writes the edited record into the object the card showed, stores it
// as `pitcher_profile` and closes the window (the opener then rebuilds the overlay); "Cancelar"
// and the close box store nothing.
#pragma once

#include <array>
#include <string>

#include <QDialog>

#include <nlohmann/json.hpp>

#include "look.hpp"
#include "quorvex/ui_config/pitcher_profile.hpp"

class QLabel;
class QLineEdit;

namespace quorvex::interface_windows {

using ui_config::STAT_ROWS;

// The window's colours, derived from the card's theme colours.
struct PitcherLook {
    std::string background;   // to_hex(C_PANEL)
    std::string text;         // to_hex(C_TEXT)
    std::string accent;       // to_hex(C_ACCENT)
    std::string secondary;    // lighten(background, 60) on a dark background, else darken(background, 0.5)
    std::string button;       // lighten(background, 25)
    std::string entry;        // lighten(background, 15)
    std::string accent_text;  // contrast_fg(accent)
};
PitcherLook pitcher_look(Color C_PANEL, Color C_TEXT, Color C_ACCENT);

class EditorPitcher final : public QDialog {
public:
    EditorPitcher(const SettingsContext& ctx, nlohmann::ordered_json& profile, const PitcherLook& look);

    void seleccionar_foto();
    void guardar();

private:
    struct StatRow {
        QLineEdit* label;
        QLineEdit* val;
        QLineEdit* pct;
        QLineEdit* color;
    };

    const SettingsContext& ctx_;
    nlohmann::ordered_json& profile_;
    std::string photo_;
    QLineEdit* name_ = nullptr;
    QLineEdit* team_ = nullptr;
    QLabel* photo_name_ = nullptr;
    std::array<StatRow, STAT_ROWS> stats_{};
};

}  // namespace quorvex::interface_windows
