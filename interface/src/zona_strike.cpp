// The strike-zone card: the 3 x 3 grid with a dot per confirmed pitch, the ball-strike-out lights,
// and the pitch proposal (a flashing dot and the "Añadir Pitcheo" button) that the operator's click
// turns into a count. Card units: the grid's own frame, 0 at the zone's centre, x -0.09 .. 0.09
// across it, y -0.12 .. 0.12 up it.
//
// Sections: count and card units - grid - count lights - proposal and confirmation.
#include "figuras.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "quorvex/scene/entorno.hpp"

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;

// The strike zone in metres and in card units.
constexpr float ZONA_CENTRO_Y = (scene::entorno::ZONA_Y_MIN + scene::entorno::ZONA_Y_MAX) / 2;    // 0.85 m
constexpr float ZONA_MEDIO_ANCHO = scene::entorno::ZONA_X_MAX;                                    // 0.215 m
constexpr float ZONA_MEDIO_ALTO = (scene::entorno::ZONA_Y_MAX - scene::entorno::ZONA_Y_MIN) / 2;  // 0.35 m
constexpr float CARTA_MEDIO_ANCHO = 0.09f;
constexpr float CARTA_MEDIO_ALTO = 0.12f;

constexpr int MAX_BALLS = 3;
constexpr int MAX_STRIKES = 2;
constexpr int MAX_OUTS = 2;

// The grid.
constexpr Vec3 GRID_LUGAR{0.0f, 0.02f, -0.01f};
constexpr float LINEA_GROSOR = 0.003f;
constexpr float LINEAS_Y[] = {-0.12f, -0.04f, 0.04f, 0.12f};
constexpr float LINEAS_X[] = {-0.09f, -0.03f, 0.03f, 0.09f};
constexpr float HISTORIA_DISCO = 0.025f;
constexpr float HISTORIA_Z = -0.02f;
constexpr Color VERDE{0.0f, 1.0f, 0.0f, 1.0f};  // a strike
constexpr Color ROJO{1.0f, 0.0f, 0.0f, 1.0f};   // a ball

// The count lights: a row holding the letter and the lights of each group.
constexpr Vec3 FILA_LUGAR{0.0f, -0.16f, -0.01f};
constexpr float LETRA_Y = 0.008f;
constexpr float LETRA_ESCALA = 0.9f;
constexpr float LUZ_EXTERIOR = 0.025f;
constexpr float LUZ_INTERIOR = 0.015f;
constexpr float LUZ_INTERIOR_Z = -0.01f;
struct Grupo {
    const char* letra;
    float letra_x;
    std::initializer_list<float> luces_x;
};

// The proposal.
constexpr float PROPUESTA_DISCO = 0.03f;
constexpr float PROPUESTA_Z = -0.03f;
constexpr float DESTELLO_SEGUNDOS = 0.4f;
constexpr const char* TEXTO_CONFIRMAR = "Añadir Pitcheo";
constexpr Color AZUR{0.0f, 0.5f, 1.0f, 1.0f};
constexpr Vec2 CONFIRMAR_EN_TARJETA_SIZE{0.28f, 0.04f};
constexpr Vec3 CONFIRMAR_EN_TARJETA{0.0f, -0.2f, -2.0f};
constexpr Vec2 CONFIRMAR_SUELTO_SIZE{0.18f, 0.05f};
constexpr Vec3 CONFIRMAR_SUELTO{0.68f, -0.1f, -5.0f};

Entity& pieza(Entity& parent, std::shared_ptr<const engine::Mesh> mesh, Vec2 size, Vec3 lugar, Color color) {
    Entity& e = engine::spawn<Entity>(&parent);
    e.set_model(std::move(mesh));
    e.set_scale(Vec3(size, 1.0f));
    e.set_position(lugar);
    e.set_color(color);
    e.set_unlit(true);
    return e;
}

Entity& disco(Entity& parent, float diametro, Vec3 lugar, Color color) {
    return pieza(parent, engine::meshes::disc(), Vec2(diametro), lugar, color);
}

}  // namespace

// --- count and card units ------------------------------------------------------------------------------

ConteoTrasPitcheo contar_pitcheo(Conteo c, bool is_strike) {
    if (is_strike) {
        if (c.s < MAX_STRIKES) return {{c.b, c.s + 1, c.o}, false};
        if (c.o < MAX_OUTS) return {{0, 0, c.o + 1}, false};  // a strike-out
        return {{0, 0, 0}, true};                             // the third out
    }
    if (c.b < MAX_BALLS) return {{c.b + 1, c.s, c.o}, false};
    return {{0, 0, c.o}, true};  // the fourth ball
}

PitchCard a_unidades_de_tarjeta(float final_x, float final_y, bool is_strike) {
    return {final_x / ZONA_MEDIO_ANCHO * CARTA_MEDIO_ANCHO,
            (final_y - ZONA_CENTRO_Y) / ZONA_MEDIO_ALTO * CARTA_MEDIO_ALTO, is_strike};
}

// --- grid ------------------------------------------------------------------------------------------------

Entity& InterfazManager::_crear_zona_strike(PanelMaster& parent_panel, Color C_LINE) {
    Entity& grid = engine::spawn<Entity>(&parent_panel);
    grid.set_name("zona_strike");
    grid.set_position(GRID_LUGAR);
    // The outer lines frame the zone, the inner ones split it in three; the added thickness closes
    // the corners. One figure: the eight lines are one draw.
    Figura lineas;
    for (const float y : LINEAS_Y)
        lineas.rectangulo(Vec2(0.0f, y), Vec2(2 * CARTA_MEDIO_ANCHO + LINEA_GROSOR, LINEA_GROSOR));
    for (const float x : LINEAS_X)
        lineas.rectangulo(Vec2(x, 0.0f), Vec2(LINEA_GROSOR, 2 * CARTA_MEDIO_ALTO + LINEA_GROSOR));
    pieza(grid, lineas.mesh(), Vec2(1.0f), Vec3(0.0f), C_LINE).set_name("lineas");
    for (const PitchCard& p : pitch_history_)
        disco(grid, HISTORIA_DISCO, Vec3(p.x, p.y, HISTORIA_Z), p.is_strike ? VERDE : ROJO);
    return grid;
}

// --- count lights ----------------------------------------------------------------------------------------

void InterfazManager::_crear_conteo_bolitas(PanelMaster& parent_panel, Color cB, Color cS, Color cO,
                                            Color cText, Color cBg) {
    Entity& fila = engine::spawn<Entity>(&parent_panel);
    fila.set_name("conteo");
    fila.set_position(FILA_LUGAR);
    const Grupo grupos[] = {
        {"B", -0.14f, {-0.11f, -0.08f, -0.05f}}, {"S", -0.02f, {0.01f, 0.04f}}, {"O", 0.07f, {0.10f, 0.13f}}};
    const int encendidas[] = {conteo_.b, conteo_.s, conteo_.o};
    const Color colores[] = {cB, cS, cO};
    for (int g = 0; g < 3; ++g) {
        engine::Text& letra = engine::spawn<engine::Text>(grupos[g].letra, &fila);
        letra.set_scale(LETRA_ESCALA);
        letra.set_color(cText);
        letra.set_position(Vec3(grupos[g].letra_x, LETRA_Y, 0.0f));  // its top-left corner
        int i = 0;
        for (const float x : grupos[g].luces_x) {
            // A lit light is a full disc, an unlit one a ring; lights are lit from the left.
            const bool encendida = i++ < encendidas[g];
            Entity& luz = disco(fila, LUZ_EXTERIOR, Vec3(x, 0.0f, 0.0f), colores[g]);
            disco(luz, LUZ_INTERIOR / LUZ_EXTERIOR, Vec3(0.0f, 0.0f, LUZ_INTERIOR_Z),
                  encendida ? colores[g] : cBg);
        }
    }
}

// --- proposal and confirmation ---------------------------------------------------------------------------

void InterfazManager::proponer_pitcheo(float final_x, float final_y, bool is_strike) {
    if (!overlay_.admin_ui) return;  // no overlay yet: the pitch is not kept
    const PitchCard p = a_unidades_de_tarjeta(final_x, final_y, is_strike);
    if (temp_pitch_dot_) temp_pitch_dot_->destroy();
    if (Entity* zona = overlay_.current_zone_master.get()) {
        Entity& dot = disco(*zona, PROPUESTA_DISCO, Vec3(p.x, p.y, PROPUESTA_Z), is_strike ? VERDE : ROJO);
        dot.set_name("pitch_propuesto");
        // Flashes white every 0.4 s, each flash starting again from the dot's own colour.
        dot.animate_color(engine::color::white, DESTELLO_SEGUNDOS, engine::Easing::InExpo, /*loop=*/true);
        temp_pitch_dot_ = dot;
    }
    pending_pitch_ = p;

    if (btn_confirm_pitch_) btn_confirm_pitch_->destroy();
    Entity* tarjeta = overlay_.current_zone_master ? overlay_.current_zone_master->parent() : nullptr;
    engine::Button& b = engine::spawn<engine::Button>(TEXTO_CONFIRMAR,
                                                      tarjeta != nullptr ? tarjeta : overlay_.admin_ui.get());
    b.set_name("btn_confirm_pitch");
    b.set_scale(Vec3(tarjeta != nullptr ? CONFIRMAR_EN_TARJETA_SIZE : CONFIRMAR_SUELTO_SIZE, 1.0f));
    b.set_position(tarjeta != nullptr ? CONFIRMAR_EN_TARJETA : CONFIRMAR_SUELTO);
    b.set_color(AZUR);
    b.set_text_color(engine::color::black);
    b.on_click = [this] { agregar_pitcheo(); };
    btn_confirm_pitch_ = b;
}

void InterfazManager::agregar_pitcheo() {
    if (!pending_pitch_) return;
    pitch_history_.push_back(*pending_pitch_);
    const ConteoTrasPitcheo tras = contar_pitcheo(conteo_, pending_pitch_->is_strike);
    conteo_ = tras.conteo;
    if (tras.vaciar_historial) pitch_history_.clear();
    pending_pitch_.reset();
    if (btn_confirm_pitch_) btn_confirm_pitch_->destroy();
    if (temp_pitch_dot_) temp_pitch_dot_->destroy();
    btn_confirm_pitch_.reset();
    temp_pitch_dot_.reset();
    set_tema(tema_actual_);
}

}  // namespace quorvex::interface
