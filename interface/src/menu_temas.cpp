// The settings menu "CONFIGURACIÓN" under the header root: the interface and field theme rows with
// their lists and edit buttons, the frame-rate counter's switch, the buttons of the fence logo,
// video and camera windows, and the header logo button that opens and closes it like Escape. Each
// build re-applies the stored custom field colours, field theme and fence logos to the stadium.
//
// Sections: what a build re-applies - the menu - the settings windows it opens.
#include "menu_temas.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "constructores.hpp"
#include "panel_hora.hpp"
#include "quorvex/common/colores.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/scene.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/interface_windows/desktop.hpp"
#include "quorvex/interface_windows/ventanas.hpp"
#include "quorvex/scene/entorno.hpp"
#include "temas.hpp"

namespace quorvex::interface::menu_temas {

engine::Color texto_legible(engine::Color fondo) {
    constexpr float CANALES = 255.0f;
    return fondo_claro(fondo.r * CANALES, fondo.g * CANALES, fondo.b * CANALES) ? engine::color::black
                                                                                : engine::color::white;
}

std::optional<SelloArchivo> sello(const std::filesystem::path& archivo) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archivo, ec)) return std::nullopt;
    const auto cambio = std::filesystem::last_write_time(archivo, ec);
    if (ec) return std::nullopt;
    const auto size = std::filesystem::file_size(archivo, ec);
    if (ec) return std::nullopt;
    return SelloArchivo{cambio, size};
}

void LogosPuestos::aplicar(const LogoBarda& logo, const std::vector<engine::Handle<engine::Entity>>& slots,
                           const std::function<void()>& poner) {
    // The file the stadium reads.
    std::optional<SelloArchivo> ahora;
    if (const auto archivo = engine::Assets::instance().file_or_find(logo.ruta, /*quiet=*/true))
        ahora = sello(*archivo);
    const std::size_t desde = logo.slot ? static_cast<std::size_t>(*logo.slot) : 0;
    const std::size_t hasta = logo.slot ? desde + 1 : std::min<std::size_t>(FENCE_SLOT_COUNT, slots.size());
    const auto igual = [&](std::size_t i) {
        const auto& puesto = slots_[i];
        const auto actual = i < slots.size() && slots[i] ? slots[i]->texture() : nullptr;
        return puesto && actual && ahora && puesto->ruta == logo.ruta && puesto->sello == *ahora &&
               puesto->textura.lock() == actual;
    };
    bool todos = ahora.has_value() && hasta > desde;
    for (std::size_t i = desde; i < hasta && todos; ++i) todos = igual(i);
    if (todos) return;

    std::vector<std::shared_ptr<engine::Texture>> antes;
    for (std::size_t i = desde; i < hasta && i < slots.size(); ++i)
        antes.push_back(slots[i] ? slots[i]->texture() : nullptr);
    poner();
    // Remembered only where the slot took a new picture: a file that failed is tried again.
    for (std::size_t i = desde; i < hasta && i < slots.size(); ++i) {
        const auto& ahora_textura = slots[i] ? slots[i]->texture() : nullptr;
        if (ahora && ahora_textura && ahora_textura != antes[i - desde])
            slots_[i] = Puesto{logo.ruta, *ahora, ahora_textura};
        else
            slots_[i].reset();
    }
}

}  // namespace quorvex::interface::menu_temas

// --- the menu -------------------------------------------------------------------------------------

namespace quorvex::interface {

namespace {

using engine::Button;
using engine::Entity;
using engine::Text;
using engine::Vec2;
using engine::Vec3;
using namespace menu_temas;

constexpr Color GRIS = engine::color::gray;
constexpr Color NARANJA{1.0f, 0.5f, 0.0f, 1.0f};
constexpr Color BLANCO = engine::color::white;

// Places below the menu's root, which hangs from the header root.
constexpr Vec3 RAIZ_LUGAR{-0.75f, 0.435f, -2.0f};
constexpr Vec2 FONDO_SIZE{0.3f, 0.65f};
constexpr Vec2 FONDO_LUGAR{0.0f, -0.325f};  // its top edge at the root's origin
constexpr Vec2 BORDE_EXTRA{0.002f, 0.002f};
constexpr float BORDE_Z = 0.01f;
constexpr Vec2 TITULO_LUGAR{0.0f, -0.04f};
constexpr float FRENTE = -1.0f;
constexpr float MAS_FRENTE = -2.0f;  // the theme names on their buttons, the lists
constexpr float ETIQUETA_X = -0.13f;
constexpr float ETIQUETA_ESCALA = 0.8f;

// The rows' buttons: full width, or a theme button narrowed beside "[Editar]" under "Personalizado".
constexpr Vec2 BOTON_SIZE{0.25f, 0.04f};
constexpr Vec2 TEMA_ESTRECHO_SIZE{0.16f, 0.04f};
constexpr float TEMA_ESTRECHO_X = -0.045f;
constexpr Vec2 EDITAR_SIZE{0.08f, 0.04f};
constexpr float EDITAR_X = 0.085f;
constexpr const char* EDITAR = "[Editar]";
constexpr float LISTA_X = 0.14f;
constexpr float LISTA_PASO = -0.04f;
constexpr float ETIQUETA_UI_Y = -0.11f;
constexpr float FILA_UI_Y = -0.16f;
constexpr float ETIQUETA_CAMPO_Y = -0.23f;
constexpr float FILA_CAMPO_Y = -0.28f;

constexpr float FILA_FPS_Y = -0.34f;
constexpr Vec2 FPS_LUGAR{0.08f, FILA_FPS_Y};
constexpr Vec2 FPS_SIZE{0.06f, 0.04f};
// The counter's place in a 16:9 window; another width keeps its distance from the right edge.
constexpr Vec2 CONTADOR_LUGAR{0.83f, 0.43f};
constexpr float CONTADOR_Z = -100.0f;  // in front of every other overlay element
constexpr float ASPECTO_DE_REFERENCIA = 16.0f / 9.0f;

// The rows whose button opens a settings window: label, button and the window.
struct FilaVentana {
    const char* etiqueta;
    float etiqueta_y;
    const char* texto;
    float y;
    const char* nombre;
    AbridoresVentanas::Abridor AbridoresVentanas::*abrir;
};
const FilaVentana FILAS_VENTANA[] = {
    {"Logos de la Barda:", -0.4f, "[Configurar Logos]", -0.44f, "btn_logo",
     &AbridoresVentanas::abrir_panel_logos},
    {"Ajustes de Video:", -0.48f, "[Video]", -0.52f, "btn_video", &AbridoresVentanas::abrir_panel_video},
    {"Ajustes de Cámara:", -0.57f, "[Cámara]", -0.61f, "btn_camara", &AbridoresVentanas::abrir_panel_camara},
};

constexpr Vec2 LOGO_BTN_LUGAR{-0.858f, 0.475f};
constexpr Vec2 LOGO_BTN_SIZE{0.08f, 0.08f};
constexpr float LOGO_BTN_Z = -2.0f;

Text& etiqueta(Entity& raiz, const char* texto, float y) {
    Text& t = engine::spawn<Text>(texto, &raiz);
    t.set_origin(Vec2(-0.5f, 0.0f));
    t.set_position(Vec3(ETIQUETA_X, y, FRENTE));
    t.set_scale(ETIQUETA_ESCALA);
    t.set_color(GRIS);
    return t;
}

Text& rotulo(Entity& raiz, std::string texto, Vec2 lugar, float z, Color color) {
    Text& t = engine::spawn<Text>(std::move(texto), &raiz);
    t.set_origin(Vec2(0.0f));
    t.set_position(Vec3(lugar, z));
    t.set_color(color);
    return t;
}

// One theme row: the button that opens its list, the current name on it, the edit button beside
// it, and the list of names to the right.
struct FilaTema {
    Button* boton;
    Text* nombre;
    Button* editar;
    Entity* lista;
};

// The entities' names of one row: its button, name, edit button and list.
struct NombresFila {
    const char* boton;
    const char* nombre;
    const char* editar;
    const char* lista;
};
constexpr NombresFila FILA_UI{"btn_tema", "txt_tema", "btn_edit_ui", "tema_lista"};
constexpr NombresFila FILA_CAMPO{"btn_campo", "txt_campo", "btn_edit", "campo_lista"};

FilaTema fila_tema(Entity& raiz, const NombresFila& n, float y, const std::string& actual, Color C_BTN_IDLE,
                   Color C_PANEL, const std::vector<std::string>& nombres) {
    FilaTema f{};
    f.boton = &boton(raiz, {}, BOTON_SIZE, Vec2(0.0f, y), FRENTE, C_BTN_IDLE, BLANCO);
    f.nombre = &rotulo(raiz, actual, Vec2(0.0f, y), MAS_FRENTE, texto_legible(C_BTN_IDLE));
    f.editar = &boton(raiz, EDITAR, EDITAR_SIZE, Vec2(EDITAR_X, y), FRENTE, C_BTN_IDLE, NARANJA);
    f.lista = &engine::spawn<Entity>(&raiz);
    f.lista->set_position(Vec3(LISTA_X, y, MAS_FRENTE));
    f.lista->set_enabled(false);
    float item_y = 0.0f;
    for (const std::string& nombre : nombres) {
        boton(*f.lista, nombre, BOTON_SIZE, Vec2(0.0f, item_y), FRENTE, C_PANEL, texto_legible(C_PANEL));
        item_y += LISTA_PASO;
    }
    f.boton->on_click = [lista = f.lista] { lista->set_enabled(!lista->enabled()); };
    f.boton->set_name(n.boton);
    f.nombre->set_name(n.nombre);
    f.editar->set_name(n.editar);
    f.lista->set_name(n.lista);
    return f;
}

// Each name of the row's list calls `elegir` with that name.
template <class Elegir>
void al_elegir(const FilaTema& f, Elegir elegir) {
    for (Entity* hijo : f.lista->children())
        if (auto* b = dynamic_cast<Button*>(hijo)) b->on_click = [elegir, b] { elegir(b->text()); };
}

// The edit-button rule: "[Editar]" only beside "Personalizado" (the custom interface theme and the
// custom field theme share the name), which narrows the theme button.
void regla_editar(const FilaTema& f, std::string_view tema) {
    static_assert(std::string_view(ui_config::TEMA_PERSONALIZADO) ==
                  scene::entorno::TEMA_CAMPO_PERSONALIZADO);
    const bool propio = tema == ui_config::TEMA_PERSONALIZADO;
    f.editar->set_enabled(propio);
    const float x = propio ? TEMA_ESTRECHO_X : 0.0f;
    f.boton->set_scale(Vec3(propio ? TEMA_ESTRECHO_SIZE : BOTON_SIZE, 1.0f));
    f.boton->set_x(x);
    f.nombre->set_x(x);
}

// The frame-rate counter on the interface layer, white, in front of everything.
void colocar_contador(engine::Application& app) {
    Text& contador = app.fps_counter();
    const float aspecto = app.camera().scene().aspect_ratio();
    contador.set_position(
        Vec3(CONTADOR_LUGAR.x + (aspecto - ASPECTO_DE_REFERENCIA) / 2, CONTADOR_LUGAR.y, CONTADOR_Z));
    contador.set_color(BLANCO);
    contador.set_scale(1.0f);
}

const char* texto_fps(bool visible) { return visible ? "ON" : "OFF"; }

// The counter switch: its shown state inverted, the button's text to match, placed when shown.
void toggle_fps(engine::Application& app, Button& fps) {
    const bool visible = !app.fps_counter_visible();
    app.set_fps_counter_visible(visible);
    fps.set_text(texto_fps(visible));
    if (visible) colocar_contador(app);
}

// A field theme chosen from the list: the stadium recoloured at once and the choice stored, with no
// rebuild, so the menu stays open.
void set_t_campo(InterfazManager& m, const FilaTema& f, const std::string& nombre) {
    f.nombre->set_text(nombre);
    regla_editar(f, nombre);  // actualizar_visibilidad_editar_campo
    f.lista->set_enabled(false);
    m.set_tema_campo(nombre, /*guardar=*/true);
}

// A button's click opens a settings window in this build's panel and button colours.
void abre(InterfazManager& m, Button& b, AbridoresVentanas::Abridor AbridoresVentanas::*abrir, Color C_PANEL,
          Color C_BTN_IDLE) {
    b.on_click = [&m, abrir, C_PANEL, C_BTN_IDLE] {
        if (const auto& ventana = m.abridores().*abrir) ventana(C_PANEL, C_BTN_IDLE);
    };
}

}  // namespace

Entity& _crear_menu_temas(InterfazManager& m, Entity& parent_ui, Color C_BTN_IDLE, Color C_PANEL,
                          Color C_ACCENT) {
    auto* estadio = m.estadio();
    // 1. The hidden root, its background (which takes the pointer), border and title.
    Entity& raiz = engine::spawn<Entity>(&parent_ui);
    raiz.set_name("config_panel");
    raiz.set_position(RAIZ_LUGAR);
    raiz.set_enabled(false);
    Entity& fondo = quad(raiz, FONDO_SIZE, FONDO_LUGAR, 0.0f, C_PANEL);
    fondo.set_collider(engine::BoxCollider{});
    quad(raiz, FONDO_SIZE + BORDE_EXTRA, FONDO_LUGAR, BORDE_Z, C_ACCENT);
    rotulo(raiz, "CONFIGURACIÓN", TITULO_LUGAR, FRENTE, C_ACCENT);

    // 2. The interface theme row.
    etiqueta(raiz, "Tema de Interfaz:", ETIQUETA_UI_Y);
    const FilaTema ui = fila_tema(raiz, FILA_UI, FILA_UI_Y, m.tema_actual(), C_BTN_IDLE, C_PANEL, m.temas());
    regla_editar(ui, m.tema_actual());  // actualizar_visibilidad_editar_ui
    abre(m, *ui.editar, &AbridoresVentanas::editar_personalizado_ui, C_PANEL, C_BTN_IDLE);
    // set_t_ui: also the current theme rebuilds the overlay, whose new menu comes closed.
    al_elegir(ui, [&m](const std::string& nombre) { m.set_tema(nombre); });

    // 3. The field theme row, which applies the stored field look to the stadium first.
    etiqueta(raiz, "Tema del Campo:", ETIQUETA_CAMPO_Y);
    if (estadio != nullptr)
        estadio->set_tema_personalizado(
            ui_config::textos_de(m.configuracion().colores_campo_personalizados().value_or(Json::object())));
    m.set_tema_campo(
        m.configuracion().tema_campo().value_or(std::string(scene::entorno::TEMA_CAMPO_POR_DEFECTO)),
        /*guardar=*/false);
    const FilaTema campo =
        fila_tema(raiz, FILA_CAMPO, FILA_CAMPO_Y, m.tema_campo_actual(), C_BTN_IDLE, C_PANEL,
                  std::vector<std::string>(std::begin(scene::entorno::TEMAS_CAMPO),
                                           std::end(scene::entorno::TEMAS_CAMPO)));
    regla_editar(campo, m.tema_campo_actual());  // actualizar_visibilidad_editar_campo
    abre(m, *campo.editar, &AbridoresVentanas::editar_personalizado, C_PANEL, C_BTN_IDLE);
    al_elegir(campo, [&m, campo](const std::string& nombre) { set_t_campo(m, campo, nombre); });

    // 4. The frame-rate counter's switch.
    etiqueta(raiz, "Mostrar FPS:", FILA_FPS_Y);
    if (m.app().fps_counter_visible()) colocar_contador(m.app());
    Button& fps = boton(raiz, texto_fps(m.app().fps_counter_visible()), FPS_SIZE, FPS_LUGAR, FRENTE,
                        C_BTN_IDLE, texto_legible(C_BTN_IDLE));
    fps.set_name("btn_fps");
    fps.on_click = [&m, &fps] { toggle_fps(m.app(), fps); };

    // 5 and 6. The fence logo, video and camera rows; the fence logos are applied again from their
    // files at every build.
    for (const FilaVentana& fila : FILAS_VENTANA) {
        etiqueta(raiz, fila.etiqueta, fila.etiqueta_y);
        Button& b = boton(raiz, fila.texto, BOTON_SIZE, Vec2(0.0f, fila.y), FRENTE, C_BTN_IDLE, NARANJA);
        b.set_name(fila.nombre);
        abre(m, b, fila.abrir, C_PANEL, C_BTN_IDLE);
    }
    if (estadio != nullptr)
        for (const LogoBarda& logo : m.configuracion().logos_de_barda())
            m.recuerdo().logos.aplicar(logo, estadio->entorno_objs().logo_barda,
                                       [&] { estadio->set_logo_barda(logo.ruta, logo.slot); });

    // 7. The header logo button, transparent over the header logo, opens and closes the menu too.
    Button& logo_btn =
        boton(parent_ui, {}, LOGO_BTN_SIZE, LOGO_BTN_LUGAR, LOGO_BTN_Z, engine::color::clear, BLANCO);
    logo_btn.set_name("logo_btn");
    logo_btn.set_highlight_color(engine::color::clear);
    logo_btn.set_pressed_color(engine::color::clear);
    logo_btn.on_click = [&m] { m.toggle_config_panel(); };

    // 8. The manager's settings menu, which Escape and the logo switch.
    return raiz;
}

}  // namespace quorvex::interface

// --- the settings windows ---------------------------------------------------------------------------

namespace quorvex::interface {

namespace {

namespace iw = interface_windows;

// The stadium's custom field colours by their keys (the field theme editor starts from them).
std::map<std::string, std::string> colores_del_estadio(InterfazManager& m) {
    const scene::entorno::Estadio* estadio = m.estadio();
    return estadio != nullptr ? scene::entorno::por_claves(estadio->custom_theme_colors())
                              : std::map<std::string, std::string>{};
}

}  // namespace

void aplicar_colores_campo(InterfazManager& m, const std::map<std::string, std::string>& colores) {
    auto* estadio = m.estadio();
    if (estadio == nullptr) return;
    estadio->set_tema_personalizado(colores);
    if (m.tema_campo_actual() == scene::entorno::TEMA_CAMPO_PERSONALIZADO)
        estadio->set_tema_campo(m.tema_campo_actual());
}

namespace {

// What every window uses of the program, kept as long as the openers that share it: the manager's
// and the stadium's operations, the configuration, the application and the tracker.
struct Ventanas {
    Ventanas(InterfazManager& m, tracker::RealTimeTracker& tracker, LogSink qt_log)
        : qt(std::move(qt_log)),
          ctx{.qt = qt,
              .console = m.consola(),
              .choosers = {},
              .config = m.configuracion(),
              .tema_actual = [&m] { return m.tema_actual(); },
              .set_tema = [&m](const std::string& nombre) { m.set_tema(nombre); },
              .aplicar_graficos = [&m](const ui_config::VideoSettings& video) { m.aplicar_graficos(video); },
              .colores_campo = [&m] { return colores_del_estadio(m); },
              .colores_campo_restablecer = scene::entorno::por_claves(scene::entorno::colores_clasicos()),
              .set_tema_personalizado =
                  [&m](const std::map<std::string, std::string>& colores) {
                      aplicar_colores_campo(m, colores);
                  },
              .set_logo_barda =
                  [&m](const std::string& ruta, int slot) {
                      if (auto* estadio = m.estadio()) estadio->set_logo_barda(ruta, slot);
                  },
              .app = m.app(),
              .tracker = tracker,
              .change_camera = {},
              .capture_devices = {}} {}

    iw::QtRuntime qt;
    iw::SettingsContext ctx;
};

using AbreVentana = void (*)(const iw::SettingsContext&, iw::MenuColors);
AbridoresVentanas::Abridor abridor(std::shared_ptr<Ventanas> v, AbreVentana abrir) {
    return [v = std::move(v), abrir](Color C_PANEL, Color C_BTN_IDLE) {
        abrir(v->ctx, {C_PANEL, C_BTN_IDLE});
    };
}

}  // namespace

AbridoresVentanas abridores_de_ventanas(InterfazManager& m, LogSink qt_log) {
    if (m.tracker() == nullptr) return {};
    const auto v = std::make_shared<Ventanas>(m, *m.tracker(), std::move(qt_log));
    return {.editar_personalizado_ui = abridor(v, iw::editar_personalizado_ui),
            .editar_personalizado = abridor(v, iw::editar_personalizado),
            .abrir_panel_logos = abridor(v, iw::abrir_panel_logos),
            .abrir_panel_video = abridor(v, iw::abrir_panel_video),
            .abrir_panel_camara = abridor(v, iw::abrir_panel_camara),
            ._abrir_editor_pitcher = [v](Json& profile, Color C_PANEL, Color C_TEXT, Color C_ACCENT) {
                iw::_abrir_editor_pitcher(v->ctx, profile, C_PANEL, C_TEXT, C_ACCENT);
            }};
}

}  // namespace quorvex::interface
