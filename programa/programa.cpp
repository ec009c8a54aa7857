// The entry module: the program state, start-up in its fixed order, the frame hook and the
// camera-view callbacks. Owns the tracker, the application, the sky, the sun, the stadium, the
// camera rig, the ball, the interface manager and the updater with its prompt for the whole run.
// Never draws, tracks or judges anything itself.
//
// Sections: start-up stages - frame hook - view callbacks - iniciar and the end.
#include "programa.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "programa_detalle.hpp"
#include "quorvex/common/settings_file.hpp"
#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/foto_tools.hpp"
#include "quorvex/updater/install.hpp"
#include "quorvex/updater/overlay_prompt.hpp"
#include "quorvex/updater/settings.hpp"
#include "quorvex/updater/texts.hpp"
#include "quorvex/updater/updater.hpp"
#include "registro.hpp"

namespace quorvex::programa {

namespace {

using engine::color::from_hex;

// The follow view: the rig hangs from the ball, 25 of its units (5.5 m) behind it.
constexpr float SEGUIMIENTO_ROT_Y = 171.9f;
constexpr float SEGUIMIENTO_ROT_X = 9.35f;
constexpr float SEGUIMIENTO_ZOOM = -25.0f;
constexpr std::string_view TEMA_CYBER_NEON = "Cyber Neon";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up stages
// ---------------------------------------------------------------------------------------------
namespace detalle {

int muestras_de(std::string_view antialiasing) {
    if (antialiasing == "2x") return 2;
    if (antialiasing == "4x") return 4;
    if (antialiasing == "8x") return 8;
    return 0;
}

int leer_msaa(const std::filesystem::path& archivo, const ConsoleSink& consola) {
    std::string antialiasing(MSAA_POR_DEFECTO);
    try {
        antialiasing = ui_config::leer_antialiasing(archivo);
    } catch (const std::exception& e) {
        consola(std::string("Error cargando config para MSAA: ") + e.what());
        antialiasing = MSAA_POR_DEFECTO;
    }
    return muestras_de(antialiasing);
}

std::unique_ptr<engine::Application> crear_aplicacion(int muestras, ConsoleSink consola) {
    auto aplicacion =
        std::make_unique<engine::Application>(engine::AppConfig{.title = std::string(NOMBRE_VENTANA),
                                                                .window_class = std::string(NOMBRE_VENTANA),
                                                                .console = std::move(consola),
                                                                .samples = muestras,
                                                                .borderless_fullscreen = true});
    // The engine shows no exit button of its own; the frame-rate counter is shown.
    aplicacion->set_fps_counter_visible(true);
    return aplicacion;
}

double reloj() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace detalle

using namespace detalle;

Programa::Programa(Opciones opciones)
    : opciones_(std::move(opciones)), registro_(opciones_.nivel_registro), estadio_(opciones_.consola) {}

void Programa::fin_de_etapa(std::string_view nombre) {
    const auto ahora = std::chrono::steady_clock::now();
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    registro_.registrar(LogLevel::debug, "inicio",
                        std::string(nombre) + ": " + std::to_string(ms(ahora - fin_etapa_)) + " ms (" +
                            std::to_string(ms(ahora - inicio_)) + " ms desde el comienzo)");
    fin_etapa_ = ahora;
}

Programa::~Programa() {
    terminar();
    bibliotecas_.reset();
}

namespace {
// The detector model: the working folder's when it holds one, else the one below the program's own
// folder (the asset lookup), else the working folder's path, which the failure then names.
std::filesystem::path ruta_modelo() {
    std::filesystem::path local = std::filesystem::absolute(tracker::MODEL_ASSET);
    if (std::filesystem::exists(local)) return local;
    return engine::Assets::instance().find(tracker::MODEL_ASSET, /*quiet=*/true).value_or(local);
}
}  // namespace

bool Programa::preparar_tracker() {
    tracker::TrackerOptions opciones;
    opciones.model_path = ruta_modelo();
    opciones.console = opciones_.consola;
    opciones.log = registro_.sink();
    try {
        tracker_instance = std::make_unique<tracker::RealTimeTracker>(0, std::move(opciones));
        return true;
    } catch (const std::exception& e) {
        opciones_.consola(e.what());
        return false;
    }
}

void Programa::construir_escena(std::unique_ptr<engine::Application> aplicacion,
                                std::unique_ptr<tracker::RealTimeTracker> tracker) {
    app = std::move(aplicacion);
    tracker_instance = std::move(tracker);
    construir_escena();
}

void Programa::construir_escena() {
    // 9. Lens.
    app->camera().set_fov(CAMPO_DE_VISION);
    // 10. Sky dome.
    engine::Sky& cielo = engine::spawn<engine::Sky>();
    cielo.set_name("sky");
    cielo.set_texture(std::string_view(TEXTURA_CIELO));
    sky_env = cielo;
    // 11. Window colour and fog.
    engine::Scene& escena = app->scene();
    escena.set_clear_color(COLOR_VENTANA);
    escena.set_fog_color(COLOR_NIEBLA);
    escena.set_fog_density(scene::entorno::DENSIDAD_NIEBLA);
    // 12. The sun, at the origin, shining along DIRECCION_SOL.
    engine::DirectionalLight& sol = engine::spawn<engine::DirectionalLight>();
    sol.set_name("sun");
    sol.look_at(DIRECCION_SOL);
    sun = sol;
    try {
        sol.set_shadow_film_size(scene::entorno::PELICULA_SOMBRAS);
        sol.set_shadow_near_far(scene::entorno::SOMBRAS_CERCA, scene::entorno::SOMBRAS_LEJOS);
    } catch (const std::exception& e) {
        opciones_.consola(std::string("Error ajustando sombras: ") + e.what());
    }
    // 13. Ambient light (the field theme colours it).
    engine::spawn<engine::AmbientLight>().set_name("ambient");
    // 14. The stadium.
    estadio_.crear_entorno(&cielo);
    // 15. The camera rig; the program starts in the follow view.
    camara_libre = scene::camaras::inicializar_camaras();
    modo_actual = scene::camaras::VISTA_SEGUIMIENTO;
    // 16. The picture shader.
    scene::foto_tools::inicializar_foto_tools(app->camera());
    // 17. The ball, following the tracker.
    scene::PelotaSoftball& bola =
        engine::spawn<scene::PelotaSoftball>(*tracker_instance, estadio_, camara_libre, opciones_.consola);
    bola.activar_camara_real();
    pelota = bola;
    // 18. Save and preview state.
    pending_config_save = false;
    last_config_change_time = 0.0;
    last_preview_update = 0.0;
    panel_del_video_.reset();
    video_tex_.reset();
}

void Programa::crear_interfaz_manager() {
    if (!opciones_.crear_interfaz) {
        // Without the interface nobody applies the stored field theme: show the default one.
        estadio_.set_tema_campo(scene::entorno::TEMA_CAMPO_POR_DEFECTO);
        return;
    }
    // 19. The manager, given the camera and the three callbacks in this order.
    ui_manager = opciones_.crear_interfaz(
        app->camera(), [this](std::string_view view_name) { wrapper_set_camera(view_name); },
        [this] { wrapper_set_seguimiento(); },
        [this](interface::InterfazManagerEntrada& manager) { on_theme_change(manager); },
        ContextoInterfaz{*app, estadio_, *tracker_instance, opciones_.consola, registro_.sink()});
    if (!ui_manager) return;
    // 20. Handed to the ball and to the stadium.
    if (pelota) pelota->set_ui_manager(ui_manager.get());
    estadio_.set_ui_manager(ui_manager.get());
    // 21. The overlay; 22. the panel objects, and the current view re-applied.
    ui_manager->renderizar();
    on_theme_change(*ui_manager);
}

void Programa::iniciar_actualizador() {
    try {
        updater::UpdaterSettings ajustes = updater::load_settings();
        if (opciones_.argv0 != nullptr) ajustes.main_script = opciones_.argv0;
        const std::string direccion = updater::manifest_url(ajustes.host);
        vista_actualizador_ = std::make_unique<updater::OverlayUpdatePrompt>(*app);
        actualizador_ = std::make_unique<updater::Updater>(*vista_actualizador_, std::move(ajustes),
                                                           opciones_.consola, registro_.sink());
        actualizador_->check_for_updates(direccion);
    } catch (const std::exception& e) {
        opciones_.consola(updater::texts::init_failed(e.what()));
    }
}

// ---------------------------------------------------------------------------------------------
// Frame hook
// ---------------------------------------------------------------------------------------------
void Programa::update() {
    if (cuadros_ < 2 && ++cuadros_ == 2) fin_de_etapa("primer cuadro dibujado");
    actualizar(reloj());
}

void Programa::actualizar(double ahora) {
    if (pending_config_save && ahora - last_config_change_time > SAVE_DEBOUNCE_SECONDS) {
        tracker_instance->save_config();
        pending_config_save = false;
    }
    if (!admin_ui || !admin_ui->enabled()) return;
    if (ahora - last_preview_update > PREVIEW_REFRESH_SECONDS) refrescar_preview(ahora);
}

// Copies the tracker's preview frame into the preview panel's texture, made once per panel. While
// the tracker's camera is not open (it did not open at start, or a camera change failed) the panel
// shows its own look without a picture and the notice that no camera gives pictures, never the
// last picture of a capture that is gone.
void Programa::refrescar_preview(double ahora) {
    const cv::Mat frame = tracker_instance->get_latest_frame();
    if (frame.empty() || frame.type() != CV_8UC3) {
        if (!tracker_instance->camera_open()) mostrar_sin_camara(true);
        return;
    }
    if (!preview_panel) return;
    mostrar_sin_camara(false);
    if (!video_tex_ || panel_del_video_ != preview_panel || video_tex_->width() != frame.cols ||
        video_tex_->height() != frame.rows) {
        video_tex_ = engine::Texture::create(frame.cols, frame.rows, engine::PixelFormat::RGB8);
        video_tex_->set_filter(engine::TextureFilter::Linear);
        preview_panel->set_texture(video_tex_);
        panel_del_video_ = preview_panel;
    }
    const cv::Mat seguido = frame.isContinuous() ? frame : frame.clone();
    // The first row of the picture becomes the texture's bottom row: the panel shows it upside down.
    video_tex_->set_pixels({seguido.data, seguido.total() * seguido.elemSize()},
                           engine::RowOrder::BottomFirst);
    last_preview_update = ahora;
}

void Programa::mostrar_sin_camara(bool sin_camara) {
    if (aviso_sin_camara) aviso_sin_camara->set_enabled(sin_camara);
    if (!sin_camara || !video_tex_) return;
    if (panel_del_video_ && panel_del_video_->texture() == video_tex_)
        panel_del_video_->set_texture(std::shared_ptr<engine::Texture>());
    video_tex_.reset();
    panel_del_video_.reset();
}

// ---------------------------------------------------------------------------------------------
// View callbacks
// ---------------------------------------------------------------------------------------------
void Programa::wrapper_set_camera(std::string_view view_name) {
    modo_actual = std::string(view_name);
    if (camara_libre) scene::camaras::set_camera(view_name, *camara_libre);
}

void Programa::wrapper_set_seguimiento() {
    modo_actual = scene::camaras::VISTA_SEGUIMIENTO;
    if (!camara_libre) return;
    scene::camaras::StadiumCamera& rig = *camara_libre;
    rig.set_enabled(true);
    if (pelota) rig.set_parent(pelota.get());
    rig.set_position({0.0f, 0.0f, 0.0f});
    rig.set_rotation_y(SEGUIMIENTO_ROT_Y);
    rig.set_rotation_x(SEGUIMIENTO_ROT_X);
    rig.set_zoom_target(SEGUIMIENTO_ZOOM);
    rig.attach_camera();  // the view camera at the new zoom, the rig's child again
}

void Programa::on_theme_change(interface::InterfazManagerEntrada& manager) {
    admin_ui = manager.admin_ui();
    preview_panel = manager.preview_panel();
    aviso_sin_camara = manager.aviso_sin_camara();
    cam_buttons = manager.cam_buttons();
    engine::Button* boton = nullptr;
    for (std::size_t i = 0; i < std::size(scene::camaras::NOMBRES_VISTAS); ++i)
        if (scene::camaras::NOMBRES_VISTAS[i] == modo_actual && i < cam_buttons.size())
            boton = cam_buttons[i].get();
    // The same button colours under every interface theme, whatever its own; the labels take the
    // colour that reads on them.
    manager.btn_click(modo_actual, boton,
                      from_hex(manager.tema_actual() == TEMA_CYBER_NEON ? ACENTO_CYBER_NEON : ACENTO),
                      from_hex(BOTON_INACTIVO));
}

// ---------------------------------------------------------------------------------------------
// iniciar: start-up in its fixed order, then the frame loop; and the end
// ---------------------------------------------------------------------------------------------
int Programa::iniciar() {
    // What the libraries report goes to the log file from the start (held until it opens).
    bibliotecas_ = std::make_unique<registro::BibliotecasAlRegistro>(registro_.sink());
    // 0. An update that an apply step left half done is finished or undone before anything loads.
    updater::finish_interrupted_update(".", opciones_.consola);
    // The picture decoder (as the update left it) loads its image library beside the tracker and
    // the window, ready by the stadium's first picture.
    engine::Texture::start_decoder();
    // 1. The tracker: calibration file, camera, detector, all before any window.
    if (!preparar_tracker()) return EXIT_FAILURE;
    fin_de_etapa("tracker (calibración, cámara, detector)");
    try {
        // 2. The log file.
        registro_.abrir();
        // 3 and 4. Multisampling, chosen before the window opens.
        msaa = leer_msaa(UI_CONFIG_FILE, opciones_.consola);
        // 5 to 7. The application and its window.
        app = crear_aplicacion(msaa, opciones_.consola);
        app->set_update_hook([this] { update(); });
        app->set_input_hook([this](std::string_view key) { input(key); });
        fin_de_etapa("registro, MSAA y ventana");
        // 8. The tracker's threads (only with the camera open).
        tracker_instance->start();
        // 9 to 18. Lens, sky, colours, fog, lights, stadium, camera rig, picture shader, ball.
        construir_escena();
        fin_de_etapa("escena");
        // 19 to 22. The interface manager and its overlay.
        crear_interfaz_manager();
        // 23. The follow view.
        wrapper_set_seguimiento();
        fin_de_etapa("interfaz");
        // 24. The update check.
        iniciar_actualizador();
        fin_de_etapa("actualizador");
        // 25. The frame loop, until the window closes.
        app->run();
    } catch (const std::exception& e) {
        opciones_.consola(std::string("Error: ") + e.what());
        terminar();
        return EXIT_FAILURE;
    }
    terminar();
    return EXIT_SUCCESS;
}

void Programa::terminar() {
    actualizador_.reset();
    vista_actualizador_.reset();
    estadio_.set_ui_manager(nullptr);
    if (pelota) pelota->set_ui_manager(nullptr);
    ui_manager.reset();
    admin_ui.reset();
    preview_panel.reset();
    aviso_sin_camara.reset();
    cam_buttons.clear();
    panel_del_video_.reset();
    video_tex_.reset();
    app.reset();
    if (tracker_instance) tracker_instance->stop();
    registro_.cerrar();
}

}  // namespace quorvex::programa
