// The one theme renderer: the overlay's layout, drawn in the colours and with the switches of a theme
// (temas.hpp). Every place and size is in the units of the entity it hangs from; depth: smaller is in
// front.
//
// Sections: building blocks - monitor panel - title bar - view panel - strike-zone card - camera
// strip - the whole build.
#include <string>

#include "constructores.hpp"
#include "quorvex/common/version.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/camaras.hpp"
#include "temas.hpp"

namespace quorvex::interface {

// The building blocks every builder shares (constructores.hpp).

engine::Entity& quad(engine::Entity& parent, Vec2 size, Vec2 lugar, float z, Color color) {
    engine::Entity& e = engine::spawn<engine::Entity>(&parent);
    e.set_model(engine::meshes::quad());
    e.set_scale(engine::Vec3(size, 1.0f));
    e.set_position(engine::Vec3(lugar, z));
    e.set_color(color);
    e.set_unlit(true);
    return e;
}

// A quad showing an image found by name; a missing image leaves it a plain square in its colour.
engine::Entity& imagen(engine::Entity& parent, std::string_view archivo, Vec2 size, Vec2 lugar, float z,
                       Color color) {
    engine::Entity& e = quad(parent, size, lugar, z, color);
    if (auto tex = engine::Texture::find(archivo)) {
        tex->set_filter(engine::TextureFilter::Trilinear);
        e.set_texture(std::move(tex));
    }
    return e;
}

engine::Button& boton(engine::Entity& parent, std::string texto, Vec2 size, Vec2 lugar, float z, Color color,
                      Color texto_color) {
    engine::Button& b = engine::spawn<engine::Button>(std::move(texto), &parent);
    b.set_scale(engine::Vec3(size, 1.0f));
    b.set_position(engine::Vec3(lugar, z));
    b.set_color(color);
    b.set_text_color(texto_color);
    return b;
}

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;

// The view buttons in view order: the entry module finds each view's button by this index.
constexpr auto& VISTAS = scene::camaras::NOMBRES_VISTAS;

// Panels: key, default place, background size.
struct Panel {
    const char* key;
    Vec2 lugar;
    Vec2 size;
};
constexpr Panel MONITOR{"left_panel", {-0.45f, 0.05f}, {0.75f, 0.6f}};
constexpr Panel VISTAS_PANEL{"right_panel", {0.68f, 0.18f}, {0.3f, 0.45f}};
// Its bottom edge on the window's: 0.025 lower, the card and its "Añadir Pitcheo" button would be
// cut off by the window's bottom edge.
constexpr Panel ZONA_PANEL{"pitch_panel", {0.68f, -0.275f}, {0.3f, 0.45f}};
constexpr Panel ZONA_ARRIBA{"right_panel", {0.68f, 0.15f}, {0.3f, 0.45f}};  // "Horizontal"
constexpr Panel CAMARAS{"cams_panel", {0.0f, -0.42f}, {0.85f, 0.1f}};
constexpr float MARCO_EXTRA = 0.005f;  // a frame is this much wider and higher than its panel
constexpr float MARCO_Z = 0.01f;       // just behind the background
constexpr float FRENTE = -1.0f;        // titles and buttons in front of their panel

// The monitor panel.
constexpr Vec2 TITULO_MONITOR{0.0f, 0.26f};
constexpr Vec2 BORDE_PREVIEW_SIZE{0.69f, 0.4125f};
constexpr Vec2 BORDE_PREVIEW_LUGAR{0.0f, 0.02f};
constexpr float BORDE_PREVIEW_Z = -0.01f;
constexpr Vec2 PREVIEW_DEL_BORDE{0.98f, 0.96f};  // of the border's width and height
constexpr float PREVIEW_Z = -0.02f;              // in front of the border
constexpr Vec2 AYUDA_SIZE{0.35f, 0.06f};
constexpr Vec2 AYUDA_LUGAR{0.0f, -0.23f};
constexpr float TITULO_GRANDE = 1.1f;
// The notice over the preview while no camera gives pictures: dark on the preview's white, in
// every theme.
constexpr const char* SIN_CAMARA = "SIN SEÑAL DE CÁMARA";
constexpr float SIN_CAMARA_ESCALA = 1.2f;
constexpr float SIN_CAMARA_Z = -0.05f;  // in front of the preview and its logo
constexpr Color SIN_CAMARA_COLOR{0.2f, 0.2f, 0.2f, 1.0f};

// The title bar.
constexpr Vec2 BARRA_SIZE{2.0f, TITLE_BAR_HEIGHT};
constexpr Vec2 BARRA_LUGAR{0.0f, 0.5f - TITLE_BAR_HEIGHT / 2};
constexpr float CONTORNO_ALTO = 0.055f;
constexpr Vec2 ETIQUETA_LUGAR{-0.8f, 0.475f};
constexpr float ETIQUETA_ESCALA = 1.3f;
constexpr const char* PRODUCTO = "QUORVEX";
// The version label: "ALPHA {version} ZELMO".
constexpr std::string_view VERSION_ANTES = "ALPHA ";
constexpr std::string_view VERSION_DESPUES = " ZELMO";
constexpr Vec2 LOGO_SIZE{0.04f, 0.04f};
constexpr Vec2 LOGO_LUGAR{-0.858f, 0.475f};
constexpr float LOGO_Z = -1.2f;
constexpr Vec2 SOMBRA_LUGAR{-0.855f, 0.47f};
constexpr float SOMBRA_Z = -1.1f;
constexpr Color SOMBRA_COLOR{0.0f, 0.0f, 0.0f, 0.66f};

// The view panel and the camera strip.
constexpr Vec2 TITULO_PANEL{0.0f, 0.17f};
constexpr Vec2 VISTA_SIZE{0.25f, 0.06f};
constexpr float VISTA_Y0 = 0.07f;
constexpr float VISTA_PASO = -0.08f;
constexpr Vec2 TITULO_CAMARAS{-0.39f, 0.0f};
constexpr Vec2 CAMARA_SIZE{0.15f, 0.06f};
constexpr float CAMARA_X0 = -0.17f;
constexpr float CAMARA_PASO = 0.16f;

// --- building blocks -----------------------------------------------------------------------------------

// What a build has made so far, and the manager it builds for.
struct Obra {
    InterfazManager& m;
    Overlay& hecho;
};

PanelMaster& panel(Obra& o, const Panel& p, Color color, const std::optional<Color>& marco) {
    InterfazManager& m = o.m;
    PanelMaster& panel = engine::spawn<PanelMaster>(p.key, p.lugar, m.configuracion(), p.size, color,
                                                    m.paneles(), *o.hecho.admin_ui);
    if (marco) quad(panel, p.size + Vec2(MARCO_EXTRA), Vec2(0.0f), MARCO_Z, *marco);
    return panel;
}

TextoArrastrable& titulo(InterfazManager& m, PanelMaster& panel, const char* key, Vec2 lugar,
                         std::string texto, float escala, Color color, Vec2 origen = Vec2(0.0f)) {
    return engine::spawn<TextoArrastrable>(
        key, lugar, m.configuracion(), panel,
        Rotulo{
            .runs = {{std::move(texto), /*bold=*/true}}, .scale = escala, .color = color, .origin = origen});
}

// One view button: its click paints the four and applies its view.
engine::Button& boton_de_vista(Obra& o, Entity& parent, int i, Vec2 size, Vec2 lugar, const Tema& t) {
    InterfazManager& m = o.m;
    engine::Button& b = boton(parent, std::string(VISTAS[i]), size, lugar, FRENTE, t.paleta.C_BTN_IDLE,
                              t.estilo.texto_vistas);
    b.set_name("vista_" + std::string(VISTAS[i]));
    const Color activa = t.estilo.vista_activa, inactiva = t.paleta.C_BTN_IDLE;
    b.on_click = [&m, &b, i, activa, inactiva] { m.btn_click(VISTAS[i], &b, activa, inactiva); };
    o.hecho.cam_buttons.emplace_back(b);
    return b;
}

// --- monitor panel -------------------------------------------------------------------------------------

void monitor(Obra& o, const Tema& t) {
    InterfazManager& m = o.m;
    const ThemePalette& p = t.paleta;
    const Estilo& e = t.estilo;
    PanelMaster& panel_monitor = panel(o, MONITOR, p.C_PANEL, e.marco);
    titulo(m, panel_monitor, "txt_monitor", TITULO_MONITOR, "MONITOR DE RASTREO EN VIVO", TITULO_GRANDE,
           e.titulo_monitor);
    Entity& borde =
        quad(panel_monitor, BORDE_PREVIEW_SIZE, BORDE_PREVIEW_LUGAR, BORDE_PREVIEW_Z, e.borde_preview);
    borde.set_name("preview_border");
    Entity& preview = quad(borde, PREVIEW_DEL_BORDE, Vec2(0.0f), PREVIEW_Z, engine::color::white);
    preview.set_name("preview_panel");
    o.hecho.preview_panel = preview;
    engine::Text& aviso = engine::spawn<engine::Text>("", &panel_monitor);
    aviso.set_name("aviso_sin_camara");
    aviso.set_text(SIN_CAMARA, /*bold=*/true);
    aviso.set_origin(Vec2(0.0f));
    aviso.set_scale(Vec3(SIN_CAMARA_ESCALA));
    aviso.set_position(Vec3(BORDE_PREVIEW_LUGAR, SIN_CAMARA_Z));
    aviso.set_color(SIN_CAMARA_COLOR);
    aviso.set_enabled(false);
    o.hecho.aviso_sin_camara = aviso;

    engine::Button& ayuda = boton(panel_monitor, "Manual de Controles", AYUDA_SIZE, AYUDA_LUGAR, FRENTE,
                                  e.boton_ayuda, e.texto_boton_ayuda);
    ayuda.set_name("btn_ayuda");
    Entity& ayuda_panel =
        _crear_panel_ayuda(*o.hecho.admin_ui, p.C_PANEL, p.C_BTN_IDLE, p.C_TEXT, e.acento_ayuda);
    o.hecho.help_master = ayuda_panel;
    ayuda.on_click = [help = engine::Handle<Entity>(ayuda_panel)] {
        if (help) help->set_enabled(true);
    };
}

// --- title bar -----------------------------------------------------------------------------------------

void barra_de_titulo(Obra& o, const Tema& t, std::string_view logo_path) {
    const ThemePalette& p = t.paleta;
    const Estilo& e = t.estilo;
    Entity& header = *o.hecho.header_ui;
    quad(header, BARRA_SIZE, BARRA_LUGAR, 0.0f, e.barra_titulo).set_name("title_bar");
    if (e.contorno_barra)
        quad(header, Vec2(BARRA_SIZE.x, CONTORNO_ALTO), BARRA_LUGAR, MARCO_Z, *e.contorno_barra);

    engine::Text& etiqueta = engine::spawn<engine::Text>("", &header);
    etiqueta.set_name("title_label");
    etiqueta.set_runs(
        {{PRODUCTO, /*bold=*/true, e.etiqueta_titulo},
         {" ", false, e.etiqueta_titulo},
         {std::string(VERSION_ANTES) + std::string(VERSION_PROGRAMA) + std::string(VERSION_DESPUES), false,
          e.version}});
    etiqueta.set_origin(Vec2(-0.5f, 0.0f));
    etiqueta.set_scale(ETIQUETA_ESCALA);
    etiqueta.set_position(Vec3(ETIQUETA_LUGAR, FRENTE));

    o.hecho.config_panel = _crear_menu_temas(o.m, header, p.C_BTN_IDLE, p.C_PANEL, e.acento_menu);

    if (e.sombra_logo) imagen(header, logo_path, LOGO_SIZE, SOMBRA_LUGAR, SOMBRA_Z, SOMBRA_COLOR);
    imagen(header, logo_path, LOGO_SIZE, LOGO_LUGAR, LOGO_Z, engine::color::white).set_name("header_logo");
}

// --- view panel ------------------------------------------------------------------------------------------

void panel_de_vistas(Obra& o, const Tema& t) {
    PanelMaster& vistas = panel(o, VISTAS_PANEL, t.paleta.C_PANEL, t.estilo.marco);
    titulo(o.m, vistas, "txt_3d", TITULO_PANEL, "PERSPECTIVA 3D", TITULO_GRANDE, t.estilo.titulo_vistas);
    for (int i = 0; i < 4; ++i)
        boton_de_vista(o, vistas, i, VISTA_SIZE, Vec2(0.0f, VISTA_Y0 + VISTA_PASO * static_cast<float>(i)),
                       t);
}

// --- strike-zone card ------------------------------------------------------------------------------------

void tarjeta_de_zona(Obra& o, const Tema& t, const Panel& donde) {
    const ThemePalette& p = t.paleta;
    InterfazManager& m = o.m;
    PanelMaster& tarjeta = panel(o, donde, p.C_PANEL, t.estilo.marco);
    titulo(m, tarjeta, "txt_pitch", TITULO_PANEL, "ZONA DE STRIKE", 1.0f, t.estilo.titulo_zona);
    o.hecho.current_zone_master = m._crear_zona_strike(tarjeta, p.C_LINE);
    m._crear_conteo_bolitas(tarjeta, p.C_BALL, p.C_STRIKE, p.C_OUT, t.estilo.letras, t.estilo.luz_vacia);
}

// --- camera strip ("Horizontal") -------------------------------------------------------------------------

void tira_de_camaras(Obra& o, const Tema& t) {
    PanelMaster& tira = panel(o, CAMARAS, t.paleta.C_PANEL, t.estilo.marco);
    titulo(o.m, tira, "txt_cams", TITULO_CAMARAS, "CÁMARAS", 1.0f, t.estilo.titulo_camaras,
           Vec2(-0.5f, 0.0f));
    for (int i = 0; i < 4; ++i)
        boton_de_vista(o, tira, i, CAMARA_SIZE, Vec2(CAMARA_X0 + CAMARA_PASO * static_cast<float>(i), 0.0f),
                       t);
}

}  // namespace

// --- the whole build -------------------------------------------------------------------------------------

void _render_tema(InterfazManager& m, const Tema& t, std::string_view logo_path, Overlay& hecho) {
    Obra o{m, hecho};
    monitor(o, t);
    barra_de_titulo(o, t, logo_path);
    if (t.disposicion == Disposicion::vertical) {
        panel_de_vistas(o, t);
        tarjeta_de_zona(o, t, ZONA_PANEL);
        const TarjetaPitcher tarjeta =
            _crear_panel_pitcher(m, *hecho.admin_ui, t.paleta.C_PANEL, t.paleta.C_TEXT, t.paleta.C_ACCENT);
        o.hecho.img_pitcher = tarjeta.img_pitcher;
        o.hecho.txt_pitcher_nombre = tarjeta.txt_pitcher_nombre;
        o.hecho.txt_pitcher_equipo = tarjeta.txt_pitcher_equipo;
    } else {
        tarjeta_de_zona(o, t, ZONA_ARRIBA);
        tira_de_camaras(o, t);
    }
    if (t.estilo.primer_boton_activo && !o.hecho.cam_buttons.empty())
        o.hecho.cam_buttons.front()->set_color(t.estilo.vista_activa);
}

}  // namespace quorvex::interface
