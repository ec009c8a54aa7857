// The help panel "CONTROLES DE CALIBRACIÓN" / "ACCIONES RÁPIDAS": six rows of key icons and texts
// in front of the operator panels, hidden when built; the monitor panel's "Manual de Controles"
// shows it and its "Cerrar Manual" hides it. Its background takes the pointer, so a click on it
// reaches nothing behind. Not a movable panel: nothing of it is stored.
#include "panel_ayuda.hpp"

#include <memory>
#include <string>

#include "constructores.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Text;
using engine::Vec2;
using engine::Vec3;
using namespace panel_ayuda;

constexpr float RAIZ_Z = -10.0f;  // in front of the other operator panels
constexpr Vec2 FONDO_SIZE{1.5f, 0.8f};
constexpr Vec2 BORDE_SIZE{1.51f, 0.81f};
constexpr float BORDE_Z = 0.01f;
constexpr float FRENTE = -1.0f;
constexpr float TITULO_ESCALA = 1.2f;
constexpr Vec2 TITULO_CALIBRACION{0.0f, 0.35f};
constexpr Vec2 TITULO_ACCIONES{0.0f, -0.09f};
constexpr Vec2 CERRAR_SIZE{0.3f, 0.06f};
constexpr Vec2 CERRAR_LUGAR{0.0f, -0.34f};
constexpr Color GRIS = engine::color::gray;

Text& texto(Entity& raiz, std::string_view s, Vec2 lugar, float escala, Color color, Vec2 origen) {
    Text& t = engine::spawn<Text>(std::string(s), &raiz);
    t.set_origin(origen);
    t.set_position(Vec3(lugar, FRENTE));
    t.set_scale(escala);
    t.set_color(color);
    return t;
}

// make_row: the label, then each key icon and its text, laid out left to right by the icons'
// widths and the texts' measured widths.
void make_row(Entity& raiz, const Fila& fila, Color C_TEXT) {
    constexpr Vec2 IZQUIERDA{-0.5f, 0.0f};  // left edge, vertically centred
    texto(raiz, fila.etiqueta, Vec2(ETIQUETA_X, fila.y), TEXTO_ESCALA, GRIS, IZQUIERDA);
    float x = PRIMER_X;
    for (int i = 0; i < fila.cuantos; ++i) {
        const Item& item = fila.items[static_cast<std::size_t>(i)];
        x += item.ancho / 2;
        // A missing icon stays a white rectangle (the lookup reports it); a found one keeps its
        // picture's aspect.
        Entity& icono = imagen(raiz, item.icono, Vec2(item.ancho, ALTO_ICONO), Vec2(x, fila.y), FRENTE,
                               engine::color::white);
        icono.set_name(std::string(item.icono));
        if (const auto& tex = icono.texture())
            icono.set_scale(Vec3(
                item.ancho, item.ancho * static_cast<float>(tex->height()) / static_cast<float>(tex->width()),
                1.0f));
        x += item.ancho / 2 + TRAS_ICONO;
        texto(raiz, item.texto, Vec2(x, fila.y - TEXTO_BAJO), TEXTO_ESCALA, C_TEXT, IZQUIERDA);
        // Measured at scale 1, drawn at 0.9: the gap grows with the text.
        x += engine::text_width(item.texto) + TRAS_TEXTO;
    }
}

}  // namespace

Entity& _crear_panel_ayuda(Entity& admin_ui, Color C_PANEL, Color C_BTN_IDLE, Color C_TEXT,
                           Color acento_ayuda) {
    Entity& raiz = engine::spawn<Entity>(&admin_ui);
    raiz.set_name("help_master");
    raiz.set_z(RAIZ_Z);
    raiz.set_enabled(false);
    Entity& fondo = quad(raiz, FONDO_SIZE, Vec2(0.0f), 0.0f, C_PANEL);
    fondo.set_collider(engine::BoxCollider{});
    quad(raiz, BORDE_SIZE, Vec2(0.0f), BORDE_Z, acento_ayuda);
    texto(raiz, "CONTROLES DE CALIBRACIÓN", TITULO_CALIBRACION, TITULO_ESCALA, acento_ayuda, Vec2(0.0f));
    for (std::size_t i = 0; i < 4; ++i) make_row(raiz, FILAS[i], C_TEXT);
    texto(raiz, "ACCIONES RÁPIDAS", TITULO_ACCIONES, TITULO_ESCALA, acento_ayuda, Vec2(0.0f));
    for (std::size_t i = 4; i < FILAS.size(); ++i) make_row(raiz, FILAS[i], C_TEXT);
    engine::Button& cerrar =
        boton(raiz, "Cerrar Manual", CERRAR_SIZE, CERRAR_LUGAR, FRENTE, C_BTN_IDLE, C_TEXT);
    cerrar.set_name("btn_cerrar_manual");
    cerrar.on_click = [ayuda = engine::Handle<Entity>(raiz)] {
        if (ayuda) ayuda->set_enabled(false);
    };
    return raiz;
}

}  // namespace quorvex::interface
