// Movable panels and movable titles, and their entries in the configuration table.
#include "quorvex/interface/panel_master.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "figuras.hpp"
#include "quorvex/engine/mesh.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/timeline.hpp"

namespace quorvex::interface {

namespace {

using engine::Entity;
using engine::Vec3;

// Depths, in the panel's units: its buttons in front of its contents, their symbols in front of
// them; the pointer area is as deep as the background is wide.
constexpr float BUTTON_DEPTH = -2.0f;
constexpr float SYMBOL_DEPTH = -0.01f;
constexpr float PANEL_COLLIDER_DEPTH = 0.1f;
constexpr float TITLE_COLLIDER_DEPTH = 0.01f;

// The white symbols, in the button's own units (1 = its side).
constexpr Vec2 BAR_SIZE{0.5f, 0.1f};
constexpr float PIN_HEAD_SIZE = 0.4f;
constexpr float PIN_HEAD_Y = 0.1f;
constexpr Vec2 PIN_STEM_SIZE{0.1f, 0.4f};
constexpr float PIN_STEM_Y = -0.2f;

// A stored place as a point, else nothing.
std::optional<Vec2> lugar_guardado(const ConfigUi& config, const std::string& key) {
    const std::optional<ui_config::Lugar> lugar = config.lugar(key);
    if (!lugar) return std::nullopt;
    return Vec2(static_cast<float>((*lugar)[0]), static_cast<float>((*lugar)[1]));
}

// A scale within PANEL_SCALE_MIN to PANEL_SCALE_MAX: the nearer end beyond them.
double escala_usable(double escala) {
    return std::clamp(escala, double{PANEL_SCALE_MIN}, double{PANEL_SCALE_MAX});
}

// A stored scale: a positive number, within the usable range; anything else is no scale and gives 1.
float escala_guardada(double escala) {
    if (!std::isfinite(escala) || escala <= 0.0) return 1.0f;
    return static_cast<float>(escala_usable(escala));
}

// The place of a panel whose half-size is `medio` within the part of the interface layer from
// `desde` to `hasta`: where it was left while its top right strip `alcance` (its buttons and room
// to grab it) lies inside that part, so that a panel can be left hanging partly off the window;
// else pulled back so that all of it lies inside, or, on an axis where it is larger than that
// part, its right or top edge on the part's.
Vec2 a_la_vista(Vec2 lugar, Vec2 medio, Vec2 alcance, Vec2 desde, Vec2 hasta) {
    const Vec2 esquina = lugar + medio;
    if (glm::all(glm::greaterThanEqual(esquina - alcance, desde)) &&
        glm::all(glm::lessThanEqual(esquina, hasta)))
        return lugar;
    return glm::min(glm::max(lugar, desde + medio), hasta - medio);
}

void guardar_lugar(ConfigUi& config, const std::string& key, Vec2 lugar) {
    config.set_lugar(key, {lugar.x, lugar.y});
}

// A white symbol on a button, just in front of it, in the button's own units.
void simbolo(Entity& boton, const Figura& figura) {
    Entity& e = engine::spawn<Entity>(&boton);
    e.set_name("simbolo");
    e.set_model(figura.mesh());
    e.set_z(SYMBOL_DEPTH);
    e.set_unlit(true);
}

}  // namespace

// --- PanelMaster -----------------------------------------------------------------------------------

PanelMaster::PanelMaster(std::string key, Vec2 default_pos, ConfigUi& config, Vec2 quad_scale,
                         Color quad_color, RegistroPaneles& registro, Entity& parent, float z)
    : PanelMovible(parent), key_name(std::move(key)), config_dict(config) {
    set_name(key_name);
    // Only the children show: the panel itself has no model of its own.
    set_model(std::shared_ptr<const engine::Mesh>{});
    set_color(engine::color::clear);
    set_highlight_color(engine::color::clear);
    set_pressed_color(engine::color::clear);
    registro.add(*this);
    original_parent = parent;

    // The tables that panels use exist from the first panel on.
    config_dict.anadir_tablas_de_paneles();
    const float escala = escala_guardada(config_dict.escala(key_name).value_or(1.0));
    set_scale(escala);
    // Every parent of a panel sits at the origin of the interface layer.
    const float medio_ancho = scene().aspect_ratio() / 2;
    set_position(Vec3(a_la_vista(lugar_guardado(config_dict, key_name).value_or(default_pos),
                                 quad_scale * escala / 2.0f, glm::min(PANEL_REACH, quad_scale) * escala,
                                 Vec2(-medio_ancho, -0.5f), Vec2(medio_ancho, 0.5f - TITLE_BAR_HEIGHT)),
                      z));

    quad = &engine::spawn<Entity>(this);
    quad->set_name("quad");
    quad->set_model(engine::meshes::quad());
    quad->set_scale(Vec3(quad_scale, 1.0f));
    quad->set_color(quad_color);
    quad->set_unlit(true);
    set_collider(engine::BoxCollider{Vec3(0.0f), Vec3(quad_scale, PANEL_COLLIDER_DEPTH)});

    // + at the right, - left of it, the pin left of that, all just below the top edge.
    auto boton = [&](int desde_la_derecha, const char* nombre) {
        engine::Button& b = engine::spawn<engine::Button>("", this);
        b.set_name(nombre);
        b.set_scale(Vec3(PANEL_BUTTON_SIZE, PANEL_BUTTON_SIZE, 1.0f));
        const float paso = PANEL_BUTTON_SIZE + PANEL_BUTTON_GAP;
        b.set_position(
            Vec3(quad_scale.x / 2 - PANEL_BUTTON_GAP - PANEL_BUTTON_SIZE / 2 - paso * desde_la_derecha,
                 quad_scale.y / 2 - PANEL_BUTTON_GAP - PANEL_BUTTON_SIZE / 2, BUTTON_DEPTH));
        b.set_color(PANEL_BUTTON_COLOR);
        return &b;
    };
    b_plus = boton(0, "b_plus");
    simbolo(*b_plus,
            Figura().rectangulo(Vec2(0.0f), BAR_SIZE).rectangulo(Vec2(0.0f), Vec2(BAR_SIZE.y, BAR_SIZE.x)));
    b_minus = boton(1, "b_minus");
    simbolo(*b_minus, Figura().rectangulo(Vec2(0.0f), BAR_SIZE));
    b_pin = boton(2, "b_pin");
    simbolo(*b_pin, Figura()
                        .disco(Vec2(0.0f, PIN_HEAD_Y), PIN_HEAD_SIZE)
                        .rectangulo(Vec2(0.0f, PIN_STEM_Y), PIN_STEM_SIZE));
    b_plus->on_click = [this] { _aumentar(); };
    b_minus->on_click = [this] { _disminuir(); };
    b_pin->on_click = [this] { toggle_pin(); };

    is_pinned_ = config_dict.fijado(key_name);
    pintar_pin();
    if (is_pinned_) {
        // The panel moves to the interface layer a moment later; a panel destroyed by then (a second
        // rebuild while a settings window held the frame loop) is left alone.
        engine::Handle<PanelMaster> self(this);
        scene().timelines().invoke(
            [self] {
                if (self) self->set_parent(&self->scene().ui());
            },
            PIN_MOVE_DELAY);
    }
}

void PanelMaster::drop() { guardar_lugar(config_dict, key_name, Vec2(position())); }

void PanelMaster::escalar(float factor) {
    set_scale(static_cast<float>(escala_usable(scale().x * factor)));
    config_dict.set_escala(key_name, scale().x);
}

void PanelMaster::_aumentar() { escalar(PANEL_SCALE_UP); }
void PanelMaster::_disminuir() { escalar(PANEL_SCALE_DOWN); }

void PanelMaster::pintar_pin() { b_pin->set_color(is_pinned_ ? PANEL_PIN_COLOR : PANEL_BUTTON_COLOR); }

void PanelMaster::toggle_pin() {
    is_pinned_ = !is_pinned_;
    pintar_pin();
    config_dict.set_fijado(key_name, is_pinned_);
    // A change of parent keeps the place and scale as numbers; every parent sits at the origin.
    if (is_pinned_)
        set_parent(&scene().ui());
    else
        set_parent(original_parent ? original_parent.get() : &scene().ui());
}

void PanelMaster::set_controls_visible(bool visible) {
    for (engine::Button* b : {b_plus, b_minus, b_pin}) {
        b->set_visible(visible);
        b->set_enabled(visible);
    }
    for (const auto& control : extra_controls) {
        if (!control) continue;
        try {
            control->set_visible(visible);
            control->set_enabled(visible);
        } catch (const std::exception&) {
            // One control that fails does not stop the others.
        }
    }
}

// --- TextoArrastrable ------------------------------------------------------------------------------

TextoArrastrable::TextoArrastrable(std::string key, Vec2 default_pos, ConfigUi& config, Entity& parent,
                                   const Rotulo& rotulo)
    : engine::Text({}, &parent), key_name(std::move(key)), config_dict(config) {
    set_name(key_name);
    set_runs(rotulo.runs);
    set_origin(rotulo.origin);
    set_scale(rotulo.scale);
    set_color(rotulo.color);
    config_dict.anadir_tablas_de_paneles();
    Vec2 lugar = lugar_guardado(config_dict, key_name).value_or(default_pos);
    if (const auto* panel = dynamic_cast<const PanelMaster*>(&parent);
        panel != nullptr && panel->quad != nullptr) {
        const Vec2 medio = Vec2(panel->quad->scale()) / 2.0f;
        lugar = glm::clamp(lugar, -medio, medio);
    }
    set_position(Vec3(lugar, rotulo.z));
    // The pointer area: the text's box, wherever its origin puts it.
    const Vec2 size(width(), height());
    set_collider(engine::BoxCollider{Vec3(-rotulo.origin.x * size.x, -rotulo.origin.y * size.y, 0.0f),
                                     Vec3(size, TITLE_COLLIDER_DEPTH)});
}

void TextoArrastrable::input(std::string_view key) {
    if (hovered()) {
        if (key == "left mouse down") {
            dragging_ = true;
            grab_offset_ = Vec2(position()) - engine::pointer_in_parent_of(*this);
            scene().hold_pointer(*this);  // the release comes even if the title is disabled meanwhile
        } else if (key == "scroll up") {
            set_scale(scale() * TITLE_SCALE_UP);
        } else if (key == "scroll down") {
            set_scale(scale() * TITLE_SCALE_DOWN);
        }
    }
    if (key == "left mouse up" && dragging_) {
        dragging_ = false;
        guardar_lugar(config_dict, key_name, Vec2(position()));
    }
}

void TextoArrastrable::update() {
    if (!dragging_) return;
    // Moves with the pointer, the grabbed point staying under it.
    const Vec2 p = engine::pointer_in_parent_of(*this) + grab_offset_;
    set_x(p.x);
    set_y(p.y);
}

}  // namespace quorvex::interface
