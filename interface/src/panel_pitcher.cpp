// The pitcher profile card, the movable panel "pitcher_panel": the photo with the name and team in a
// dark band across its foot, the stat rows as coloured bars, and a gear button that opens the
// profile editor. It reads the `pitcher_profile` record afresh at every build, whatever JSON it
// holds (ui_config::PitcherProfile), and writes nothing.
//
// Sections: the band's texts and the bars - the card.
#include "panel_pitcher.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "constructores.hpp"
#include "quorvex/common/colores.hpp"
#include "quorvex/common/texto.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/motivo_imagen.hpp"
#include "quorvex/ui_config/pitcher_profile.hpp"

namespace quorvex::interface::panel_pitcher {

namespace {

// The name's and the stat labels' left edge at -TEXTO_X, the team's right edge at TEXTO_X; the gap
// between the name and the team; the name's size and that of the card's other texts.
constexpr float TEXTO_X = 0.12f;
constexpr float SEPARACION = 0.01f;
constexpr float NOMBRE_ESCALA = 0.9f;
constexpr float TEXTO_ESCALA = 0.7f;
constexpr std::string_view PUNTOS = "…";

// The longest start of `texto` that, cut at a whole character, without blanks at its end and with
// "…" after it, is at most `ancho` wide at scale 1; then "…". Starts of 1, 2, 4, ... bytes are
// measured until one does not fit, then the cut is halved down between the last two: only starts
// up to twice as long as the one kept are ever measured.
std::string cortado(std::string_view texto, float ancho) {
    const auto inicio = [&](std::size_t bytes) {
        while (bytes > 0 && bytes < texto.size() && (static_cast<unsigned char>(texto[bytes]) & 0xC0) == 0x80)
            --bytes;  // not inside a character's bytes
        return std::string(sin_blancos(texto.substr(0, bytes))) + std::string(PUNTOS);
    };
    const auto cabe = [&](std::size_t bytes) { return engine::text_width(inicio(bytes)) <= ancho; };
    // The whole text does not fit (the caller measured it), so neither does it with "…".
    std::size_t bueno = 0, malo = 1;
    while (malo < texto.size() && cabe(malo)) {
        bueno = malo;
        malo *= 2;
    }
    malo = std::min(malo, texto.size());
    while (malo - bueno > 1) {
        const std::size_t medio = bueno + (malo - bueno) / 2;
        (cabe(medio) ? bueno : malo) = medio;
    }
    return inicio(bueno);
}

// `texto` in `sitio` at most at `escala`: as it is, else smaller, else at ESCALA_MINIMA and cut.
TextoEnBanda ajustado(const std::string& texto, float ancho, float escala, float sitio) {
    if (ancho * escala <= sitio) return {texto, escala};
    if (ancho * ESCALA_MINIMA <= sitio) return {texto, sitio / ancho};
    return {cortado(texto, sitio / ESCALA_MINIMA), ESCALA_MINIMA};
}

}  // namespace

TextosEnBanda textos_en_banda(const std::string& name, const std::string& team) {
    const float nombre_ancho = engine::text_width(name);
    const float equipo_ancho = engine::text_width(team);
    if (name.empty() || team.empty())  // one text alone has the whole band
        return {ajustado(name, nombre_ancho, NOMBRE_ESCALA, 2 * TEXTO_X),
                ajustado(team, equipo_ancho, TEXTO_ESCALA, 2 * TEXTO_X)};
    const float sitio = 2 * TEXTO_X - SEPARACION;
    const float nombre_necesita = nombre_ancho * NOMBRE_ESCALA;
    const float equipo_necesita = equipo_ancho * TEXTO_ESCALA;
    // A team within its half, or beside a name it fits with, is drawn whole and the name has the
    // rest; a longer team has what the name leaves, of which the name takes at most NOMBRE_PARTE.
    float para_el_equipo = sitio;
    if (nombre_necesita + equipo_necesita > sitio && equipo_necesita > sitio / 2)
        para_el_equipo = sitio - std::min(nombre_necesita, NOMBRE_PARTE * sitio);
    TextoEnBanda equipo = ajustado(team, equipo_ancho, TEXTO_ESCALA, para_el_equipo);
    // Measured again only when cut (then it is short).
    const float equipo_ocupa =
        (equipo.texto == team ? equipo_ancho : engine::text_width(equipo.texto)) * equipo.escala;
    return {ajustado(name, nombre_ancho, NOMBRE_ESCALA, sitio - equipo_ocupa), std::move(equipo)};
}

Color color_stat(std::string_view texto) {
    std::string_view s = sin_blancos(texto);
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    std::optional<Rgb255> rgb = s.size() >= 6 ? rgb_de_hex(s.substr(0, 6)) : std::nullopt;
    if (!rgb) rgb = rgb_de_hex(ui_config::DEFAULT_STAT_COLOR);
    return engine::color::rgba255(static_cast<float>((*rgb)[0]), static_cast<float>((*rgb)[1]),
                                  static_cast<float>((*rgb)[2]));
}

std::shared_ptr<engine::Texture> FotoLeida::textura(const std::filesystem::path& ruta) {
    const auto ahora = menu_temas::sello(ruta);
    if (textura_ && ruta == ruta_ && ahora && ahora == sello_) return textura_;
    textura_.reset();
    auto leida = engine::Texture::load_file(ruta);
    ruta_ = ruta;
    sello_ = ahora;
    textura_ = leida;
    return leida;
}

float largo_relleno(double pct) {
    return static_cast<float>(TRACK_LENGTH * std::clamp(pct, 0.0, PCT_MAX_DIBUJO) / 100.0);
}

}  // namespace quorvex::interface::panel_pitcher

// --- the card -------------------------------------------------------------------------------------

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;
using namespace panel_pitcher;

constexpr const char* PANEL_KEY = "pitcher_panel";
constexpr Vec2 PANEL_LUGAR{-0.1f, -0.2f};

// The gear button in the top left corner, and its icon in the button's own units.
constexpr Vec2 ENGRANAJE_LUGAR{-0.11f, 0.22f};
constexpr float ENGRANAJE_LADO = 0.04f;
constexpr float ENGRANAJE_Z = -2.0f;
constexpr Color NEGRO_180 = engine::color::rgba255(0, 0, 0, 180);
constexpr float DISCO_RADIO = 0.25f;
constexpr float CUBO_RADIO = 0.125f;
constexpr Vec2 DIENTE_SIZE{0.12f, 0.22f};
constexpr float DIENTE_DISTANCIA = 0.35f;
constexpr int DIENTES = 6;
constexpr float ICONO_Z = -0.01f;
constexpr float CUBO_Z = -0.02f;

constexpr Vec2 FOTO_LUGAR{0.0f, 0.09f};
constexpr float FOTO_Z = -0.01f;
constexpr Color FOTO_GRIS = engine::color::gray;

constexpr Vec2 BANDA_LUGAR{0.0f, -0.045f};
constexpr float BANDA_ALTO = 0.05f;
constexpr float BANDA_Z = -0.02f;
constexpr Color BANDA_COLOR = engine::color::rgba255(0x0A, 0x0A, 0x0F, 220);
constexpr float TEXTO_Z = -1.0f;

constexpr float PRIMERA_FILA_Y = -0.09f;
constexpr float FILA_PASO = -0.04f;
constexpr float VALOR_X = 0.13f;
constexpr float BARRA_ALTO = 0.015f;
constexpr float PISTA_X = TRACK_LEFT + TRACK_LENGTH / 2;
constexpr float PISTA_Z = -0.5f;
constexpr Color PISTA_COLOR = engine::color::rgba255(40, 40, 40, 200);
constexpr float RELLENO_Z = -0.6f;

constexpr Vec2 IZQUIERDA{-0.5f, 0.0f};
constexpr Vec2 DERECHA{0.5f, 0.0f};

// The gear drawn on its button: a disc with a dark hub and six teeth, clockwise from the top.
void dibujar_engranaje(engine::Button& boton) {
    Entity& disco = quad(boton, Vec2(2 * DISCO_RADIO), Vec2(0.0f), ICONO_Z, engine::color::white);
    disco.set_model(engine::meshes::disc());
    Entity& cubo = quad(boton, Vec2(2 * CUBO_RADIO), Vec2(0.0f), CUBO_Z, NEGRO_180);
    cubo.set_model(engine::meshes::disc());
    for (int i = 0; i < DIENTES; ++i) {
        const float grados = 360.0f / DIENTES * static_cast<float>(i);
        const float a = grados * std::numbers::pi_v<float> / 180.0f;
        Entity& diente = quad(boton, DIENTE_SIZE, DIENTE_DISTANCIA * Vec2(std::sin(a), std::cos(a)), ICONO_Z,
                              engine::color::white);
        diente.set_rotation_z(-grados);  // its long side pointing away from the middle
    }
}

// The photo on its area, upright and stretched; grey with its console line when the file is
// missing, cannot be read, holds a picture larger than a texture holds or takes more to read than
// a picture of its size. The file is the path
// itself, else the one the asset lookup finds by name (the built-in placeholder lives beside the
// program, not in the working folder).
void foto(InterfazManager& m, Entity& area, const std::string& ruta) {
    const std::optional<std::filesystem::path> archivo =
        engine::Assets::instance().file_or_find(ruta, /*quiet=*/true);
    if (!archivo) {
        m.consola()("Archivo no encontrado: " + ruta);
        area.set_color(FOTO_GRIS);
        return;
    }
    try {
        area.set_texture(m.recuerdo().foto.textura(*archivo));
    } catch (const std::exception& e) {
        m.consola()("Error cargando foto pitcher: " + scene::motivo_imagen(e));
        area.set_color(FOTO_GRIS);
    }
}

TextoArrastrable& titulo(InterfazManager& m, PanelMaster& panel, std::string key, Vec2 lugar,
                         const std::string& texto, float escala, Color color, Vec2 origen) {
    return engine::spawn<TextoArrastrable>(
        std::move(key), lugar, m.configuracion(), panel,
        Rotulo{.runs = {{texto}}, .scale = escala, .color = color, .origin = origen, .z = TEXTO_Z});
}

// add_stat_bar: the label, the track, the fill from the track's left end, and the value.
void add_stat_bar(InterfazManager& m, PanelMaster& panel, float y, const ui_config::StatPitcher& fila,
                  Color C_TEXT, Color C_PANEL) {
    titulo(m, panel, "txt_stat_" + fila.label, Vec2(-TEXTO_X, y), fila.label, TEXTO_ESCALA, C_TEXT,
           IZQUIERDA);
    quad(panel, Vec2(TRACK_LENGTH, BARRA_ALTO), Vec2(PISTA_X, y), PISTA_Z, PISTA_COLOR)
        .set_name("stat_track");
    const float largo = largo_relleno(fila.pct);
    if (largo > 0.0f)
        quad(panel, Vec2(largo, BARRA_ALTO), Vec2(TRACK_LEFT + largo / 2, y), RELLENO_Z,
             color_stat(fila.color))
            .set_name("stat_fill");
    titulo(m, panel, "txt_stat_v_" + fila.label, Vec2(VALOR_X, y), fila.val, TEXTO_ESCALA,
           menu_temas::texto_legible(C_PANEL), DERECHA);
}

}  // namespace

TarjetaPitcher _crear_panel_pitcher(InterfazManager& m, Entity& admin_ui, Color C_PANEL, Color C_TEXT,
                                    Color C_ACCENT) {
    TarjetaPitcher hecho;
    // 1. The stored record, or the built-in profile made for this build.
    std::optional<ui_config::PitcherProfile> guardado = m.configuracion().perfil_pitcher();
    ui_config::PitcherProfile perfil =
        guardado ? std::move(*guardado) : ui_config::PitcherProfile::incorporado();
    const std::string name = perfil.name(), team = perfil.team(), photo = perfil.photo();
    const std::vector<ui_config::StatPitcher> stats = perfil.stats();
    // The record that the editor opened from the gear edits.
    const auto registro = std::make_shared<ui_config::Json>(std::move(perfil).record());

    // 2. The movable panel.
    PanelMaster& panel = engine::spawn<PanelMaster>(PANEL_KEY, PANEL_LUGAR, m.configuracion(),
                                                    Vec2(WIDTH, HEIGHT), C_PANEL, m.paneles(), admin_ui);

    // 3. The gear, shown and hidden with the panel's own buttons.
    engine::Button& engranaje =
        boton(panel, {}, Vec2(ENGRANAJE_LADO), ENGRANAJE_LUGAR, ENGRANAJE_Z, NEGRO_180, engine::color::white);
    engranaje.set_name("pitcher_gear");
    dibujar_engranaje(engranaje);
    // The editor edits the record the card shows and stores it.
    engranaje.on_click = [&m, registro, C_PANEL, C_TEXT, C_ACCENT] {
        if (const auto& abrir = m.abridores()._abrir_editor_pitcher)
            abrir(*registro, C_PANEL, C_TEXT, C_ACCENT);
    };
    panel.extra_controls.emplace_back(engranaje);

    // 4. The photo area, when a photo is named.
    if (!photo.empty()) {
        Entity& area = quad(panel, Vec2(WIDTH, PHOTO_HEIGHT), FOTO_LUGAR, FOTO_Z, engine::color::white);
        area.set_name("img_pitcher");
        foto(m, area, photo);
        hecho.img_pitcher = area;
    }

    // 5. The name band with the name and the team, sharing it.
    if (!name.empty() || !team.empty())
        quad(panel, Vec2(WIDTH, BANDA_ALTO), BANDA_LUGAR, BANDA_Z, BANDA_COLOR).set_name("name_band");
    const TextosEnBanda banda = textos_en_banda(name, team);
    if (!name.empty())
        hecho.txt_pitcher_nombre =
            titulo(m, panel, "txt_pitcher_nombre", Vec2(-TEXTO_X, BANDA_LUGAR.y), banda.name.texto,
                   banda.name.escala, engine::color::white, IZQUIERDA);
    if (!team.empty())
        hecho.txt_pitcher_equipo = titulo(m, panel, "txt_pitcher_equipo", Vec2(TEXTO_X, BANDA_LUGAR.y),
                                          banda.team.texto, banda.team.escala, C_ACCENT, DERECHA);

    // 6 and 7. The stat rows, 0.04 apart from the first labelled one down.
    float y = PRIMERA_FILA_Y;
    for (const ui_config::StatPitcher& fila : stats) {
        add_stat_bar(m, panel, y, fila, C_TEXT, C_PANEL);
        y += FILA_PASO;
    }
    return hecho;
}

}  // namespace quorvex::interface
