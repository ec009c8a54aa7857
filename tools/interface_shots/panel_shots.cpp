// Pictures of the overlay's panels: the settings menu open with each of its lists, the help panel,
// the pitcher card with the built-in profile, with long names and teams in its band, with a TIFF
// photo beside WebP and JPEG 2000 fence logos, and with a photo and a fence logo refused for their
// size, and the stadium under "Clásico" at 6, 12, 18 and 22 h.
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/ui_config/fence_logos.hpp"
#include "quorvex/ui_config/ui_config.hpp"
#include "shots.hpp"

namespace quorvex::interface::shots {

namespace {

engine::Entity* parte(engine::Entity& raiz, std::string_view nombre) {
    for (engine::Entity* e : raiz.descendants())
        if (e->name() == nombre) return e;
    return nullptr;
}

// A click of one of the menu's buttons, as the pointer gives it.
void pulsar(engine::Entity* e) {
    if (auto* b = dynamic_cast<engine::Button*>(e); b != nullptr && b->on_click) b->on_click();
}

// The built-in profile's photo, "assets/pitcher_placeholder.png", is opened from the working folder:
// the program's media folder holds it.
class EnLaCarpetaDeMedios {
public:
    EnLaCarpetaDeMedios() : antes_(std::filesystem::current_path()) {
        std::filesystem::current_path(engine::Assets::instance().root() / "media");
    }
    ~EnLaCarpetaDeMedios() { std::filesystem::current_path(antes_); }

private:
    std::filesystem::path antes_;
};

// The built-in photo written again as a TIFF, the program's logo as a WebP in fence slot 3 and the
// photo as a JPEG 2000 file in slot 4 (both in sight beside the preview from the batter's view, in
// place of the default logo): each shows as its PNG does.
bool foto_y_logos_de_otros_formatos(Sesion& s) {
    const auto foto = s.scratch / "foto.tif";
    const auto webp = s.scratch / "logo.webp";
    const auto jp2 = s.scratch / "logo.jp2";
    const cv::Mat retrato = cv::imread("assets/pitcher_placeholder.png", cv::IMREAD_UNCHANGED);
    const cv::Mat logo = cv::imread("zelmo.png", cv::IMREAD_UNCHANGED);
    if (retrato.empty() || logo.empty() || !cv::imwrite(foto.string(), retrato) ||
        !cv::imwrite(webp.string(), logo) || !cv::imwrite(jp2.string(), retrato))
        return false;
    // Stored, as the fence logo window stores them: every build of the overlay puts them up again.
    const std::string ulvo = ui_config::LOGO_BARDA_DEFAULT;
    auto& config = s.ui.configuracion();
    config.set_perfil_pitcher(ui_config::PitcherProfile(
        {{"name", "DARIO QUELLEN"}, {"team", "ZORZALES"}, {"photo", foto.string()}}));
    config.set_logos_barda(ui_config::Json::array({ulvo, ulvo, ulvo, webp.string(), jp2.string()}));
    s.programa.wrapper_set_camera("Bateador");
    s.tema("Zelmo Zen");
    const bool ok = s.foto("tarjeta_tiff_y_logos_webp_jp2");
    config.set_logos_barda(ui_config::Json::array({ulvo, ulvo, ulvo, ulvo, ulvo}));
    s.programa.wrapper_set_seguimiento();
    return ok;
}

// A photo and a fence logo (slot 3, the one in sight beside the preview) from files that hold
// nothing but a header claiming a picture larger than a texture holds: both refused with their
// console lines, the photo area grey and the fence's logos as they were, seen from the batter's view. The
// card keeps that record: this picture comes last.
bool foto_y_logo_demasiado_grandes(Sesion& s) {
    const auto foto = s.scratch / "foto_enorme.png";
    const auto logo = s.scratch / "logo_enorme.png";
    std::ofstream(foto, std::ios::binary) << "P6\n30000 30000\n255\n";
    std::ofstream(logo, std::ios::binary) << "P6\n16385 16385\n255\n";
    s.ui.configuracion().set_perfil_pitcher(ui_config::PitcherProfile(
        {{"name", "DARIO QUELLEN"}, {"team", "ZORZALES"}, {"photo", foto.string()}}));
    if (auto* estadio = s.ui.estadio()) estadio->set_logo_barda(logo.string(), 3);
    s.programa.wrapper_set_camera("Bateador");
    s.tema("Zelmo Zen");
    const bool ok = s.foto("tarjeta_y_logo_demasiado_grandes");
    s.programa.wrapper_set_seguimiento();
    return ok;
}

}  // namespace

bool fotos_paneles(Sesion& s) {
    bool ok = true;
    const EnLaCarpetaDeMedios medios;
    for (const char* tema : {"Dark Glass", "Light Pro", "Personalizado"}) {
        s.ui.configuracion().set_tema_campo(tema == std::string_view("Personalizado") ? "Personalizado"
                                                                                      : "Clásico");
        s.tema(tema);
        s.ui.toggle_config_panel();
        ok = s.foto(std::string("menu_") + tema) && ok;
        pulsar(parte(*s.ui.header_ui(), "btn_tema"));
        ok = s.foto(std::string("menu_lista_interfaz_") + tema) && ok;
        pulsar(parte(*s.ui.header_ui(), "btn_tema"));
        pulsar(parte(*s.ui.header_ui(), "btn_campo"));
        ok = s.foto(std::string("menu_lista_campo_") + tema) && ok;

        s.tema(tema);
        s.ui.overlay().help_master->set_enabled(true);
        ok = s.foto(std::string("ayuda_") + tema) && ok;
    }
    s.ui.configuracion().set_tema_campo("Clásico");
    s.tema("Zelmo Zen");
    ok = s.foto("tarjeta_pitcher") && ok;
    // The name and the team sharing the band: a name longer than the band holds beside the team
    // (drawn smaller, then cut with "…") and alone, a team too long beside a short name and beside
    // names shorter still (it takes the room they leave), and both long.
    struct Banda {
        const char* foto;
        const char* name;
        const char* team;
    };
    for (const Banda& b : {Banda{"tarjeta_nombre_largo", "MARÍA FERNANDA DE LOS ÁNGELES RÍOS", "ZORZALES"},
                           Banda{"tarjeta_nombre_largo_solo", "MARÍA FERNANDA DE LOS ÁNGELES RÍOS", ""},
                           Banda{"tarjeta_equipo_largo", "JOSE PEREZ", "ATLÉTICOS DE SANTO DOMINGO"},
                           Banda{"tarjeta_equipo_largo_jose", "JOSE", "ATLÉTICOS DE SANTO DOMINGO"},
                           Banda{"tarjeta_equipo_largo_ana", "ANA", "ATLÉTICOS DE SANTO DOMINGO"},
                           Banda{"tarjeta_nombre_y_equipo_largos", "MARÍA FERNANDA DE LOS ÁNGELES RÍOS",
                                 "ATLÉTICOS DE SANTO DOMINGO"}}) {
        s.ui.configuracion().set_perfil_pitcher(ui_config::PitcherProfile(
            {{"name", b.name}, {"team", b.team}, {"photo", "assets/pitcher_placeholder.png"}}));
        s.tema("Zelmo Zen");
        ok = s.foto(b.foto) && ok;
    }

    // The time of day, moved as the slider moves it.
    auto* slider = dynamic_cast<engine::Slider*>(parte(*s.ui.overlay().time_panel, "slider_hora"));
    for (const float hora : {6.0f, 12.0f, 18.0f, 22.0f}) {
        if (slider == nullptr) return false;
        slider->set_value(hora);
        slider->on_value_changed();
        ok = s.foto("hora_" + std::to_string(static_cast<int>(hora))) && ok;
    }
    ok = foto_y_logos_de_otros_formatos(s) && ok;
    return foto_y_logo_demasiado_grandes(s) && ok;
}

}  // namespace quorvex::interface::shots
