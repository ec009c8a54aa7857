// The interface manager: construction (configuration, theme, window, frame cap, delayed shadows),
// the rebuild cycle, the view buttons, the settings menu switch and the shadow settings.
//
// Sections: construction - rebuild - theme, views, menu - shadows.
#include "quorvex/interface/interfaz_manager.hpp"

#include <algorithm>
#include <exception>

#include "constructores.hpp"
#include "menu_temas.hpp"
#include "panel_hora.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/interface_windows/ventana_principal.hpp"
#include "quorvex/scene/camaras.hpp"
#include "temas.hpp"

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;

constexpr double SOMBRAS_RETARDO = 0.5;  // seconds of frame time after construction
constexpr const char* LOGO = "zelmo.png";

// The preview logo, in the preview quad's own units (it spans -0.5 .. 0.5 both ways).
constexpr Vec2 PREVIEW_LOGO_SIZE{0.14f, 0.2f};
constexpr Vec3 PREVIEW_LOGO_LUGAR{0.38f, -0.36f, -0.01f};

}  // namespace

// --- construction -------------------------------------------------------------------------------------

InterfazManager::InterfazManager(EntornoInterfaz entorno, engine::Camera& camera,
                                 SetCameraCallback set_camera, SeguimientoCallback seguimiento,
                                 ThemeChangeCallback theme_change)
    : camera_(camera),
      set_camera_cb_(std::move(set_camera)),
      set_camara_seguimiento_cb_(std::move(seguimiento)),
      on_theme_change_(std::move(theme_change)),
      temas_(TEMAS.begin(), TEMAS.end()),
      entorno_(std::move(entorno)),
      config_(entorno_.archivo_config, entorno_.consola, entorno_.registro),
      escena_(&camera.scene()) {
    // A stored name counts only when it is exactly one of the eight.
    const std::string guardado = config_.tema(TEMA_POR_DEFECTO);
    tema_actual_ = std::find(temas_.begin(), temas_.end(), guardado) != temas_.end()
                       ? guardado
                       : std::string(TEMA_POR_DEFECTO);
    const ui_config::VideoSettings video = config_.video();
    aplicar_ventana(video);
    graficos_pendientes_ =
        escena_->timelines().invoke([this, video] { aplicar_graficos(video); }, SOMBRAS_RETARDO);
}

InterfazManager::~InterfazManager() {
    // The scene may have gone first (a test's); its timelines then went with it.
    if (engine::Scene* s = engine::Scene::current_or_null(); s == escena_)
        s->timelines().cancel_call(graficos_pendientes_);
}

void InterfazManager::aplicar_ventana(const ui_config::VideoSettings& video) {
    engine::Application& a = app();
    // The mode goes first: a framed window's size must leave room for the frame it gets.
    if (video.fullscreen()) {
        // Covers the main monitor, whatever `resolucion` holds.
        try {
            a.set_borderless_fullscreen();
        } catch (const std::exception& e) {
            consola()(std::string("Error aplicando borderless: ") + e.what());
        }
    } else {
        try {
            a.set_window_decorated(true);
        } catch (const std::exception& e) {
            consola()(std::string("Error restaurando bordes: ") + e.what());
        }
        // Centred from the size the window has taken, once the window system has applied it. A
        // text that gives no two whole numbers is no stored size: the window is placed as without
        // one, keeping the size it opened with as far as its frame leaves room, and nothing is said.
        const std::optional<std::string> r = video.resolucion();
        const bool centrar =
            r ? interface_windows::ajustar_ventana(a, *r, consola()) : interface_windows::mantener_tamano(a);
        if (centrar) a.center_window();
    }
    if (const std::optional<bool> limite = video.limite_fps())
        a.set_frame_rate_limit(*limite ? ui_config::LIMITE_FPS_VALUE : 0.0);
}

// --- rebuild ----------------------------------------------------------------------------------------------

void InterfazManager::renderizar() {
    // 1 and 2. The old overlay, pinned panels (outside both roots) included.
    if (overlay_.admin_ui) overlay_.admin_ui->destroy();
    if (overlay_.header_ui) overlay_.header_ui->destroy();
    paneles_.destroy_all();
    overlay_ = {};
    // 3. New roots on the interface layer.
    Entity& capa = camera_.scene().ui();
    Entity& admin = engine::spawn<Entity>(&capa);
    admin.set_name("admin_ui");
    Entity& header = engine::spawn<Entity>(&capa);
    header.set_name("header_ui");
    overlay_.admin_ui = admin;
    overlay_.header_ui = header;
    // 4. The theme's renderer; a name outside the eight draws the default theme.
    const Tema* fijo = tema_fijo(tema_actual_);
    const Tema tema = fijo != nullptr                      ? *fijo
                      : tema_actual_ == TEMA_PERSONALIZADO ? tema_personalizado(config_)
                                                           : *tema_fijo(TEMA_POR_DEFECTO);
    try {
        _render_tema(*this, tema, LOGO, overlay_);
    } catch (const std::exception& e) {
        // What was built stays; the entry module copes with a missing preview or view button.
        consola()(std::string("Error construyendo la interfaz: ") + e.what());
    }
    // 5. The preview logo near the preview's lower right corner.
    if (Entity* preview = overlay_.preview_panel.get()) {
        Entity& logo = engine::spawn<Entity>(preview);
        logo.set_name("preview_logo");
        logo.set_model(engine::meshes::quad());
        logo.set_scale(Vec3(PREVIEW_LOGO_SIZE, 1.0f));
        logo.set_position(PREVIEW_LOGO_LUGAR);
        logo.set_unlit(true);
        if (auto tex = engine::Texture::find(LOGO)) logo.set_texture(std::move(tex));
        overlay_.preview_logo = logo;
    }
    // 6. The time-of-day control, in the colours of the first view button and its panel.
    if (!overlay_.cam_buttons.empty() && overlay_.cam_buttons.front()) {
        engine::Button& primero = *overlay_.cam_buttons.front();
        if (auto* panel_vistas = dynamic_cast<PanelMaster*>(primero.parent()))
            overlay_.time_panel = _crear_panel_hora(*this, admin, primero, *panel_vistas);
    }
}

// --- theme, views, menu
// -------------------------------------------------------------------------------------

void InterfazManager::set_tema(std::string_view nombre) {
    tema_actual_ = std::string(nombre);
    config_.set_tema(tema_actual_);
    renderizar();
    if (on_theme_change_) on_theme_change_(*this);
}

void InterfazManager::set_tema_campo(std::string_view nombre, bool guardar) {
    tema_campo_actual_ = std::string(nombre);
    if (auto* e = estadio()) e->set_tema_campo(nombre);
    // The time of day shows only under its two themes but keeps its hour until the slider moves or
    // the overlay is rebuilt.
    if (overlay_.time_panel) overlay_.time_panel->set_enabled(panel_hora::hora_activa(nombre));
    if (guardar) config_.set_tema_campo(nombre);
}

RecuerdoPaneles& InterfazManager::recuerdo() {
    if (!recuerdo_) recuerdo_ = std::make_shared<RecuerdoPaneles>();
    return *recuerdo_;
}

void InterfazManager::btn_click(std::string_view view_name, engine::Button* btn, engine::Color c_accent,
                                engine::Color c_btn_idle) {
    for (const auto& b : overlay_.cam_buttons) {
        if (!b) continue;
        b->set_color(c_btn_idle);
        b->set_text_color(menu_temas::texto_legible(c_btn_idle));
    }
    if (btn != nullptr) {
        btn->set_color(c_accent);
        btn->set_text_color(menu_temas::texto_legible(c_accent));
    }
    if (view_name == scene::camaras::VISTA_SEGUIMIENTO) {
        if (set_camara_seguimiento_cb_) set_camara_seguimiento_cb_();
    } else if (set_camera_cb_) {
        set_camera_cb_(view_name);
    }
}

void InterfazManager::toggle_config_panel() {
    if (Entity* menu = overlay_.config_panel.get()) menu->set_enabled(!menu->enabled());
}

// --- shadows ---------------------------------------------------------------------------------------------

void InterfazManager::aplicar_graficos(const ui_config::VideoSettings& video) {
    const bool sombras = video.sombras();
    const int n = video.tamano_sombras();
    for (Entity* e : camera_.scene().entities()) {
        if (auto* sol = dynamic_cast<engine::DirectionalLight*>(e)) {
            if (!sombras) {
                sol->set_shadows(false);
                continue;
            }
            try {
                sol->set_shadows(false);
                sol->set_shadow_map_size(n);
                sol->set_shadows(true);
                sol->set_shadow_film_size(scene::entorno::PELICULA_SOMBRAS);
                sol->set_shadow_near_far(scene::entorno::SOMBRAS_CERCA, scene::entorno::SOMBRAS_LEJOS);
                // The size the renderer draws: GL's limit caps what the label asks for.
                const int usado = app().shadow_map_size_for(n);
                consola()("Sombras aplicadas: " + std::to_string(usado) + "x" + std::to_string(usado));
            } catch (const std::exception& ex) {
                consola()(std::string("Error aplicando sombras: ") + ex.what());
            }
            continue;
        }
        // Lit 3D models of the scene: not the sky (unlit), no text, nothing of the overlay.
        if (!e->model() || e->unlit() || e->in_overlay()) continue;
        if (dynamic_cast<engine::Text*>(e) != nullptr || dynamic_cast<engine::Button*>(e) != nullptr)
            continue;
        e->set_shading(sombras ? engine::Shading::LitShadowed : engine::Shading::Lit);
    }
}

}  // namespace quorvex::interface
