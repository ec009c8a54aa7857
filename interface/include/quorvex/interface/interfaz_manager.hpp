// The interface manager: the one owner of the operator overlay drawn over the 3D view.
//
// Made once by the entry module after the window exists, it reads ui_config.json (once), applies
// the stored window size, window mode and frame-rate cap at once and the shadow settings half a
// second later. It draws nothing by itself: `renderizar` throws the whole overlay away and builds it
// again in the current interface theme (title bar, monitor panel with the live preview, view
// buttons, strike-zone card with the count, and through their builders the settings menu, help
// panel, pitcher card and time-of-day control). Every later rebuild goes through `set_tema`: a theme
// choice, a confirmed pitch, a saved pitcher profile, an edit of the custom theme while it is
// shown. The count, the pitch history and the pitch proposal live here, in memory only.
//
// Never touches GL; reaches the stadium only through the builders, the tracker only through the
// settings windows. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/common/console.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/camera.hpp"
#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/timeline.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/interface/entrada.hpp"
#include "quorvex/interface/panel_master.hpp"
#include "quorvex/ui_config/ui_config.hpp"

namespace quorvex::tracker {
class RealTimeTracker;
}
namespace quorvex::scene::entorno {
class Estadio;
}

namespace quorvex::interface {

using ui_config::ConfigUi;
using ui_config::Json;

// What the manager is handed besides the camera and the three callbacks.
struct EntornoInterfaz {
    engine::Application& app;                     // window control, frame clock, frame-rate counter
    ConsoleSink consola;                          // the program's console lines
    LogSink registro;                             // the log file: failed writes of ui_config.json
    std::filesystem::path archivo_config;         // ui_config.json, in the working directory
    tracker::RealTimeTracker* tracker = nullptr;  // the camera settings window's tracker
    scene::entorno::Estadio* estadio = nullptr;   // the stadium the settings menu and time of day change
};

// The settings windows that the settings menu's buttons and the pitcher card's gear open, each with
// the colours of the overlay build that made the button; an empty entry opens nothing.
struct AbridoresVentanas {
    using Abridor = std::function<void(engine::Color C_PANEL, engine::Color C_BTN_IDLE)>;
    Abridor editar_personalizado_ui;  // the custom interface theme editor
    Abridor editar_personalizado;     // the custom field theme editor
    Abridor abrir_panel_logos;        // the fence logos
    Abridor abrir_panel_video;        // the video settings
    Abridor abrir_panel_camara;       // the camera settings
    // The pitcher profile editor, on the record the card shows.
    std::function<void(Json& profile, engine::Color C_PANEL, engine::Color C_TEXT, engine::Color C_ACCENT)>
        _abrir_editor_pitcher;
};

struct RecuerdoPaneles;

// A pitch on the strike-zone card, in card units (x -0.09 .. 0.09 across the zone, y -0.12 .. 0.12
// up it, 0 at its centre).
struct PitchCard {
    float x = 0.0f;
    float y = 0.0f;
    bool is_strike = false;
};

// The ball-strike-out count.
struct Conteo {
    int b = 0;  // 0 to 3
    int s = 0;  // 0 to 2
    int o = 0;  // 0 to 2
    friend bool operator==(const Conteo&, const Conteo&) = default;
};
// The count after one confirmed pitch, and whether it empties the pitch history (a fourth ball, a
// third out).
struct ConteoTrasPitcheo {
    Conteo conteo;
    bool vaciar_historial = false;
};
ConteoTrasPitcheo contar_pitcheo(Conteo antes, bool is_strike);
// The plate crossing (metres, stadium coordinates) in card units; nothing is clamped.
PitchCard a_unidades_de_tarjeta(float final_x, float final_y, bool is_strike);

// What one rebuild made: the two roots and the pieces that the manager, the entry module and the
// tests reach afterwards. The theme renderer and its builders return them; the manager keeps them
// until the next rebuild (a destroyed piece reads as empty).
struct Overlay {
    engine::Handle<engine::Entity> admin_ui;   // root of the operator panels
    engine::Handle<engine::Entity> header_ui;  // title bar, header logo, settings menu; never hidden
    engine::Handle<engine::Entity> preview_panel;
    engine::Handle<engine::Entity> aviso_sin_camara;
    engine::Handle<engine::Entity> preview_logo;
    std::vector<engine::Handle<engine::Button>> cam_buttons;  // Umpire, Bateador, Cenital, Seguimiento
    engine::Handle<engine::Entity> config_panel;              // the settings menu's root
    engine::Handle<engine::Entity> help_master;               // the help panel's root
    engine::Handle<engine::Entity> current_zone_master;       // the grid of the newest card
    engine::Handle<PanelMaster> time_panel;                   // the time-of-day control
    // The pitcher card's photo area and its name and team titles.
    engine::Handle<engine::Entity> img_pitcher;
    engine::Handle<TextoArrastrable> txt_pitcher_nombre;
    engine::Handle<TextoArrastrable> txt_pitcher_equipo;
};

class InterfazManager final : public InterfazManagerEntrada {
public:
    InterfazManager(EntornoInterfaz entorno, engine::Camera& camera, SetCameraCallback set_camera_cb,
                    SeguimientoCallback set_camara_seguimiento_cb, ThemeChangeCallback on_theme_change);
    ~InterfazManager() override;
    InterfazManager(const InterfazManager&) = delete;
    InterfazManager& operator=(const InterfazManager&) = delete;

    // --- the rebuild cycle ------------------------------------------------------------------------
    // Destroys the whole overlay (both roots and every registered panel) and builds it again in the
    // current interface theme, then lays the preview logo and builds the time-of-day control. Stores
    // nothing and runs no callback.
    void renderizar() override;
    // Stores `nombre` as the theme, writes the file, rebuilds and runs `on_theme_change`.
    void set_tema(std::string_view nombre);
    void btn_click(std::string_view view_name, engine::Button* btn, engine::Color c_accent,
                   engine::Color c_btn_idle) override;
    void toggle_config_panel() override;
    RegistroPaneles& paneles() override { return paneles_; }
    // The shadow settings of a `video_settings` record (`sombras`, `res_sombras`) over the scene.
    void aplicar_graficos(const ui_config::VideoSettings& video);
    // The field theme: applied to the stadium, the time-of-day control shown only under its two
    // themes, and stored when `guardar` (a choice from the settings menu's list; a build applies the
    // stored one without writing).
    void set_tema_campo(std::string_view nombre, bool guardar);

    // --- the strike-zone card (one builder each, called by the theme renderer) ---------------------
    engine::Entity& _crear_zona_strike(PanelMaster& parent_panel, engine::Color C_LINE);
    void _crear_conteo_bolitas(PanelMaster& parent_panel, engine::Color cB, engine::Color cS,
                               engine::Color cO, engine::Color cText, engine::Color cBg);
    void proponer_pitcheo(float final_x, float final_y, bool is_strike) override;
    // The click of "Añadir Pitcheo".
    void agregar_pitcheo();
    // The count, the confirmed pitches (oldest first) and the pitch waiting for its confirmation;
    // in memory only.
    const Conteo& conteo() const { return conteo_; }
    const std::vector<PitchCard>& pitch_history() const { return pitch_history_; }
    const std::optional<PitchCard>& pending_pitch() const { return pending_pitch_; }
    engine::Handle<engine::Button> btn_confirm_pitch() const { return btn_confirm_pitch_; }

    // --- what the entry module sees -----------------------------------------------------------------
    engine::Handle<engine::Entity> admin_ui() const override { return overlay_.admin_ui; }
    engine::Handle<engine::Entity> preview_panel() const override { return overlay_.preview_panel; }
    engine::Handle<engine::Entity> aviso_sin_camara() const override { return overlay_.aviso_sin_camara; }
    const std::vector<engine::Handle<engine::Button>>& cam_buttons() const override {
        return overlay_.cam_buttons;
    }
    const std::string& tema_actual() const override { return tema_actual_; }

    // --- what the builders and the settings windows reach -------------------------------------------
    // What the last rebuild made.
    const Overlay& overlay() const { return overlay_; }
    engine::Handle<engine::Entity> header_ui() const { return overlay_.header_ui; }
    std::optional<double> niebla() const override { return config_.video().niebla(); }
    ConfigUi& configuracion() { return config_; }
    const ConfigUi& configuracion() const { return config_; }
    engine::Application& app() const { return entorno_.app; }
    engine::Camera& camera() const { return camera_; }
    const ConsoleSink& consola() const { return entorno_.consola; }
    tracker::RealTimeTracker* tracker() const { return entorno_.tracker; }
    scene::entorno::Estadio* estadio() const { return entorno_.estadio; }
    // The interface themes, in the menu's order, and the field theme applied last.
    const std::vector<std::string>& temas() const { return temas_; }
    const std::string& tema_campo_actual() const { return tema_campo_actual_; }
    // The settings windows the menu and the pitcher card open: abridores_de_ventanas in the
    // program, scripted ones in tests, none until set.
    const AbridoresVentanas& abridores() const { return abridores_; }
    void set_abridores(AbridoresVentanas abridores) { abridores_ = std::move(abridores); }
    // What the builders keep from one rebuild to the next (the pictures they read).
    RecuerdoPaneles& recuerdo();

private:
    friend struct InterfazManagerTestAccess;
    void aplicar_ventana(const ui_config::VideoSettings& video);

    engine::Camera& camera_;
    const SetCameraCallback set_camera_cb_;
    const SeguimientoCallback set_camara_seguimiento_cb_;
    const ThemeChangeCallback on_theme_change_;
    const std::vector<std::string> temas_;
    EntornoInterfaz entorno_;
    ConfigUi config_;
    engine::Scene* escena_;  // the camera's
    RegistroPaneles paneles_;
    engine::CallId graficos_pendientes_ = 0;
    AbridoresVentanas abridores_;
    std::shared_ptr<RecuerdoPaneles> recuerdo_;

    std::string tema_actual_;
    std::string tema_campo_actual_;
    Overlay overlay_;
    Conteo conteo_;
    std::vector<PitchCard> pitch_history_;
    std::optional<PitchCard> pending_pitch_;
    engine::Handle<engine::Button> btn_confirm_pitch_;
    engine::Handle<engine::Entity> temp_pitch_dot_;
};

// The program's settings windows over `m`: the desktop toolkit is made when the first one opens and
// sends its messages to `qt_log`. None for a manager without a tracker (the camera settings
// window's).
AbridoresVentanas abridores_de_ventanas(InterfazManager& m, LogSink qt_log);

}  // namespace quorvex::interface
