// The pitcher profile card, the movable panel "pitcher_panel": the photo with the name and team in a
// dark band across its foot, the stat rows as coloured bars, and a gear button that opens the
// profile editor. It reads the `pitcher_profile` record afresh at every build, whatever JSON it
// holds, and writes nothing.
//
// Sections: reading the record - the card.
#include "panel_pitcher.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>

#include "constructores.hpp"
#include "quorvex/common/colores.hpp"
#include "quorvex/common/imagenes.hpp"
#include "quorvex/common/texto.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"

namespace quorvex::interface::panel_pitcher {

namespace {

using Json = nlohmann::ordered_json;

// A text field: a text as it is, a number as its JSON text, anything else empty.
std::string texto(const Json& registro, const char* clave) {
    const auto it = registro.find(clave);
    if (it == registro.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A percentage: a finite number, or a text that holds one; anything else is PCT_DEFECTO.
double pct_de(const Json& fila) {
    const auto it = fila.find("pct");
    if (it == fila.end()) return PCT_DEFECTO;
    double v = PCT_DEFECTO;
    if (it->is_number()) {
        v = it->get<double>();
    } else if (it->is_string()) {
        v = leer_numero(it->get_ref<const std::string&>(), PCT_DEFECTO);  // "+60" reads as 60
    }
    return std::isfinite(v) ? v : PCT_DEFECTO;
}

// COLOR_STAT_DEFECTO.
constexpr Color CIAN = engine::color::rgba255(0, 255, 255);

}  // namespace

Json perfil_incorporado() {
    Json stats = Json::array();
    for (const auto& [label, val, pct, color] :
         {std::tuple{"ERA", "2.15", 85, "00FFFF"}, std::tuple{"SO", "34", 60, "FF007F"},
          std::tuple{"BB", "8", 25, "FF9500"}, std::tuple{"STA", "85%", 85, "00FF00"}})
        stats.push_back({{"label", label}, {"val", val}, {"pct", pct}, {"color", color}});
    return {{"name", "DARIO QUELLEN"},
            {"team", "ZORZALES"},
            {"photo", "assets/pitcher_placeholder.png"},
            {"stats", std::move(stats)}};
}

PerfilPitcher leer_perfil(const Json& registro) {
    PerfilPitcher perfil;
    if (!registro.is_object()) return perfil;
    perfil.name = sin_blancos(texto(registro, "name"));
    perfil.team = sin_blancos(texto(registro, "team"));
    perfil.photo = sin_blancos(texto(registro, "photo"));
    const auto stats = registro.find("stats");
    if (stats == registro.end() || !stats->is_array()) return perfil;
    for (const Json& fila : *stats) {
        if (!fila.is_object()) continue;
        std::string label{sin_blancos(texto(fila, "label"))};
        if (label.empty()) continue;
        perfil.stats.push_back(
            {std::move(label), texto(fila, "val"), pct_de(fila), color_stat(texto(fila, "color"))});
    }
    return perfil;
}

Color color_stat(std::string_view texto) {
    std::string_view s = sin_blancos(texto);
    if (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() < 6) s = COLOR_STAT_DEFECTO;
    const std::optional<Rgb255> rgb = rgb_de_hex(s.substr(0, 6));
    if (!rgb) return CIAN;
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
// The name's and the stat labels' left edge at -TEXTO_X, the team's right edge at TEXTO_X.
constexpr float TEXTO_X = 0.12f;
constexpr float NOMBRE_ESCALA = 0.9f;
constexpr float TEXTO_ESCALA = 0.7f;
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
// missing, cannot be read, or holds a picture larger than a texture holds. The file is the path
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
    } catch (const engine::ImageTooLarge& e) {  // refused before any decoding
        m.consola()(imagen_demasiado_grande(e.path().string(), e.size().width, e.size().height,
                                            engine::MAX_TEXTURE_SIDE,
                                            e.excess() == engine::ImageTooLarge::Excess::Data));
        area.set_color(FOTO_GRIS);
    } catch (const std::exception& e) {
        m.consola()(std::string("Error cargando foto pitcher: ") + e.what());
        area.set_color(FOTO_GRIS);
    }
}

TextoArrastrable& titulo(InterfazManager& m, PanelMaster& panel, std::string key, Vec2 lugar,
                         const std::string& texto, float escala, Color color, Vec2 origen) {
    return engine::spawn<TextoArrastrable>(
        std::move(key), lugar, m.configuracion(), panel,
        Rotulo{.runs = {{texto}}, .scale = escala, .color = color, .origin = origen, .z = TEXTO_Z});
}

// The name and the team share the band: a name too long for the room left beside the team is drawn
// smaller, down to a floor that still reads, and what does not fit even then is cut with "…", so
// that the two never run into each other.
constexpr float SEPARACION = 0.01f;
constexpr float NOMBRE_ESCALA_MINIMA = 0.55f;
constexpr std::string_view PUNTOS = "…";

struct NombreEnBanda {
    std::string texto;
    float escala;
};

// `texto` without its last character (all the bytes of its last UTF-8 code point).
void sin_ultimo_caracter(std::string& texto) {
    while (!texto.empty() && (static_cast<unsigned char>(texto.back()) & 0xC0) == 0x80) texto.pop_back();
    if (!texto.empty()) texto.pop_back();
}

NombreEnBanda nombre_en_banda(const PerfilPitcher& perfil) {
    const float equipo =
        perfil.team.empty() ? 0.0f : engine::text_width(perfil.team) * TEXTO_ESCALA + SEPARACION;
    const float sitio = 2 * TEXTO_X - equipo;
    const float ancho = engine::text_width(perfil.name);
    if (ancho * NOMBRE_ESCALA <= sitio) return {perfil.name, NOMBRE_ESCALA};
    if (ancho * NOMBRE_ESCALA_MINIMA <= sitio) return {perfil.name, sitio / ancho};
    std::string texto = perfil.name;
    do {
        sin_ultimo_caracter(texto);
        texto = std::string(sin_blancos(texto));
    } while (!texto.empty() &&
             engine::text_width(texto + std::string(PUNTOS)) * NOMBRE_ESCALA_MINIMA > sitio);
    return {texto + std::string(PUNTOS), NOMBRE_ESCALA_MINIMA};
}

// add_stat_bar: the label, the track, the fill from the track's left end, and the value.
void add_stat_bar(InterfazManager& m, PanelMaster& panel, float y, const FilaStat& fila, Color C_TEXT,
                  Color C_PANEL) {
    titulo(m, panel, "txt_stat_" + fila.label, Vec2(-TEXTO_X, y), fila.label, TEXTO_ESCALA, C_TEXT,
           IZQUIERDA);
    quad(panel, Vec2(TRACK_LENGTH, BARRA_ALTO), Vec2(PISTA_X, y), PISTA_Z, PISTA_COLOR)
        .set_name("stat_track");
    const float largo = largo_relleno(fila.pct);
    if (largo > 0.0f)
        quad(panel, Vec2(largo, BARRA_ALTO), Vec2(TRACK_LEFT + largo / 2, y), RELLENO_Z, fila.color)
            .set_name("stat_fill");
    titulo(m, panel, "txt_stat_v_" + fila.label, Vec2(VALOR_X, y), fila.val, TEXTO_ESCALA,
           menu_temas::texto_legible(C_PANEL), DERECHA);
}

}  // namespace

TarjetaPitcher _crear_panel_pitcher(InterfazManager& m, Entity& admin_ui, Color C_PANEL, Color C_TEXT,
                                    Color C_ACCENT) {
    TarjetaPitcher hecho;
    // 1. The stored record, or the built-in profile made for this build.
    const Json* guardado = m.configuracion().perfil_pitcher();
    const auto registro = std::make_shared<Json>(guardado != nullptr ? *guardado : perfil_incorporado());
    const PerfilPitcher perfil = leer_perfil(*registro);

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
    if (!perfil.photo.empty()) {
        Entity& area = quad(panel, Vec2(WIDTH, PHOTO_HEIGHT), FOTO_LUGAR, FOTO_Z, engine::color::white);
        area.set_name("img_pitcher");
        foto(m, area, perfil.photo);
        hecho.img_pitcher = area;
    }

    // 5. The name band with the name and the team.
    if (!perfil.name.empty() || !perfil.team.empty())
        quad(panel, Vec2(WIDTH, BANDA_ALTO), BANDA_LUGAR, BANDA_Z, BANDA_COLOR).set_name("name_band");
    if (!perfil.name.empty()) {
        const NombreEnBanda nombre = nombre_en_banda(perfil);
        hecho.txt_pitcher_nombre = titulo(m, panel, "txt_pitcher_nombre", Vec2(-TEXTO_X, BANDA_LUGAR.y),
                                          nombre.texto, nombre.escala, engine::color::white, IZQUIERDA);
    }
    if (!perfil.team.empty())
        hecho.txt_pitcher_equipo = titulo(m, panel, "txt_pitcher_equipo", Vec2(TEXTO_X, BANDA_LUGAR.y),
                                          perfil.team, TEXTO_ESCALA, C_ACCENT, DERECHA);

    // 6 and 7. The stat rows, 0.04 apart from the first labelled one down.
    float y = PRIMERA_FILA_Y;
    for (const FilaStat& fila : perfil.stats) {
        add_stat_bar(m, panel, y, fila, C_TEXT, C_PANEL);
        y += FILA_PASO;
    }
    return hecho;
}

}  // namespace quorvex::interface
