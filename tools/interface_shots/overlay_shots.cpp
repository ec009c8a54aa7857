// Pictures of the overlay: each interface theme, both layouts of "Personalizado", the strike-zone
// card with a waiting proposal and with a full count, the operator panels hidden by Tab and the
// preview while no camera gives pictures; and panels stored far off the window and at scales out
// of range.
#include "quorvex/engine/scene.hpp"
#include "quorvex/scene/entorno.hpp"
#include "shots.hpp"
#include "teclas.hpp"

namespace quorvex::interface::shots {

bool fotos_overlay(Sesion& s) {
    bool ok = true;
    for (const std::string& nombre : s.ui.temas()) {
        s.tema(nombre);
        ok = s.foto("tema_" + nombre) && ok;
    }
    s.ui.configuracion().set_diseno_personalizado("Vertical");
    s.tema("Personalizado");
    ok = s.foto("tema_Personalizado_Vertical") && ok;
    s.ui.configuracion().set_diseno_personalizado("Horizontal");

    // A pitch proposed on the card: the flashing dot and "Añadir Pitcheo".
    s.tema("Dark Glass");
    s.ui.proponer_pitcheo(0.1f, 0.95f, true);
    ok = s.foto("tarjeta_propuesta") && ok;
    // A full count with a history, as the operator confirms it pitch by pitch: two strike-outs,
    // then three balls and two strikes (three balls, two strikes, two outs).
    const struct {
        float x, y;
    } cruces[] = {{0.0f, 0.85f},   {-0.1f, 1.0f},   {0.1f, 0.7f},  {0.05f, 0.9f},
                  {-0.05f, 0.75f}, {0.15f, 1.05f},  {0.3f, 0.85f}, {-0.3f, 1.0f},
                  {-0.27f, 0.6f},  {-0.12f, 0.62f}, {0.02f, 1.1f}};
    s.tema("Dark Glass");
    for (const auto& c : cruces) {
        s.ui.proponer_pitcheo(c.x, c.y, scene::entorno::es_strike(c.x, c.y));
        s.ui.agregar_pitcheo();
    }
    ok = s.foto("tarjeta_conteo_lleno") && ok;

    // Tab: the operator panels hidden, a pinned card staying without its controls.
    for (const auto& panel : s.ui.paneles()._instances())
        if (auto* p = dynamic_cast<PanelMaster*>(panel.get()); p != nullptr && p->key_name == "pitch_panel")
            p->toggle_pin();
    programa::teclas::tab(*s.ui.admin_ui(), s.ui.paneles());
    ok = s.foto("paneles_ocultos") && ok;
    programa::teclas::tab(*s.ui.admin_ui(), s.ui.paneles());

    // The frame hook's preview refresh with no camera open: the preview's notice. The rebuild
    // after it hides the notice again for the pictures that follow (their frame hook does not run).
    s.tema("Dark Glass");
    s.programa.update();
    ok = s.foto("preview_sin_camara") && ok;

    s.tema("Dark Glass");
    return ok;
}

// Places and scales a hand-edited file may hold: every panel is pulled back into the window. The
// file keeps them: this set comes last.
bool fotos_lugares_fuera(Sesion& s) {
    ConfigUi& config = s.ui.configuracion();
    const std::pair<const char*, ui_config::Lugar> lejos[] = {
        {"left_panel", {1e9, 1e9}},      {"right_panel", {-1e9, 1e9}}, {"pitch_panel", {1e9, -1e9}},
        {"pitcher_panel", {-1e9, -1e9}}, {"time_panel_v3", {0, -1e9}}, {"txt_monitor", {1e9, 1e9}}};
    const std::pair<const char*, double> escalas[] = {
        {"left_panel", 1e9}, {"pitch_panel", 0.001}, {"time_panel_v3", 1e-9}};
    for (const auto& [clave, lugar] : lejos) config.set_lugar(clave, lugar);
    for (const auto& [clave, escala] : escalas) config.set_escala(clave, escala);
    s.tema("Dark Glass");
    bool ok = s.foto("paneles_fuera_de_la_ventana");

    // Every panel stored at one far corner, right of the window and below it, at scale 1, with a
    // pitch waiting on the card: each is pulled back with its title, its buttons and "Añadir
    // Pitcheo" inside the window.
    for (const char* clave : {"left_panel", "right_panel", "pitch_panel", "pitcher_panel", "time_panel_v3"}) {
        config.set_lugar(clave, {ui_config::LUGAR_LEJANO, -ui_config::LUGAR_LEJANO});
        config.set_escala(clave, 1.0);
    }
    config.set_lugar("txt_monitor", {0.0, 0.26});  // the monitor's title at its own place again
    s.tema("Dark Glass");
    s.ui.proponer_pitcheo(0.1f, 0.95f, true);
    return s.foto("paneles_en_una_esquina") && ok;
}

}  // namespace quorvex::interface::shots
