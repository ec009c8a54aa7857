// The entry module: the program's start-up in its fixed order, the frame hook (debounced
// calibration save, live preview refresh), the input hook and the camera-view callbacks handed to
// the interface.
//
// One `Programa` object is the program state: it owns the tracker, the application, the stadium,
// the camera rig, the ball, the interface manager and the updater with its prompt for the whole
// run, and every other module is handed what it uses. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/common/console.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/interface/entrada.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/pelota.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"
#include "registro.hpp"

namespace quorvex::updater {
class OverlayUpdatePrompt;
class Updater;
}  // namespace quorvex::updater

namespace quorvex::programa {

inline constexpr double SAVE_DEBOUNCE_SECONDS = 0.5;
inline constexpr double PREVIEW_REFRESH_SECONDS = 0.033;

// What the interface manager works with besides its four arguments: the program state's objects
// that it drives (they live as long as the manager), the program's console and the log file's sink
// (for Qt's messages).
struct ContextoInterfaz {
    engine::Application& app;
    scene::entorno::Estadio& estadio;
    tracker::RealTimeTracker& tracker;
    ConsoleSink consola;
    LogSink registro;
};

// Makes the interface manager (start-up step 19), given the framework's camera and the three view
// callbacks, in this order, and the program's objects.
using CrearInterfaz = std::function<std::unique_ptr<interface::InterfazManagerEntrada>(
    engine::Camera& camera, interface::SetCameraCallback set_camera_cb,
    interface::SeguimientoCallback set_camara_seguimiento_cb, interface::ThemeChangeCallback on_theme_change,
    const ContextoInterfaz& contexto)>;

struct Opciones {
    // Where the program's own messages go, one line a call.
    ConsoleSink consola = stdout_console();
    // The seam through which the program makes its interface manager. Empty: start-up skips steps
    // 19 to 22 and the program runs without the operator panels.
    CrearInterfaz crear_interfaz{};
    // The path the program was started with (the updater restarts it by that path), or nullptr.
    const char* argv0 = nullptr;
    // Records below this level are not written to the log file; at debug it also gets one record
    // per start-up stage with the time it took ("inicio: ...").
    LogLevel nivel_registro = registro::NIVEL_MINIMO;
};

class Programa {
public:
    explicit Programa(Opciones opciones);
    ~Programa();  // the updater, the interface, the application and the tracker end, in this order
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    // The whole start-up, then the frame loop until the window closes; the process's exit status.
    int iniciar();

    // Start-up steps 9 to 18 in `aplicacion`, the ball following `tracker`: lens, sky, colours and
    // fog, lights, the stadium, the camera rig, the picture shader and the ball. The program state
    // owns both from here on. For tools that make their own window and tracker; iniciar() runs the
    // same steps in its own.
    void construir_escena(std::unique_ptr<engine::Application> aplicacion,
                          std::unique_ptr<tracker::RealTimeTracker> tracker);

    // The frame hook and the program-wide input hook.
    void update();
    void input(std::string_view key);

    // The camera-view callbacks handed to the interface manager.
    void wrapper_set_camera(std::string_view view_name);
    void wrapper_set_seguimiento();
    void on_theme_change(interface::InterfazManagerEntrada& manager);

    scene::entorno::Estadio& estadio() { return estadio_; }

private:
    friend struct ProgramaTestAccess;

    // Start-up stages, in their order.
    bool preparar_tracker();        // 1
    void construir_escena();        // 9 to 18, in app, following tracker_instance
    void crear_interfaz_manager();  // 19 to 22
    void iniciar_actualizador();    // 24
    // The frame hook at wall-clock time `ahora` (seconds).
    void actualizar(double ahora);
    void refrescar_preview(double ahora);
    // The preview's look while no camera gives pictures (no texture, the notice shown), or the
    // notice hidden.
    void mostrar_sin_camara(bool sin_camara);
    // The updater, the interface, the application and the tracker's threads end, in this order;
    // nothing is saved.
    void terminar();
    // A debug record that the start-up stage `nombre` ended: its time and the time since the
    // program state was made.
    void fin_de_etapa(std::string_view nombre);

    Opciones opciones_;
    // The log file, and what the libraries write on standard error routed to it while the
    // program runs (iniciar).
    registro::Registro registro_;
    std::unique_ptr<registro::BibliotecasAlRegistro> bibliotecas_;
    // Start-up's clock: when the program state was made, when the last stage ended, and the frames
    // the frame hook has seen (the first frame is drawn when the second one starts).
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point fin_etapa_ = inicio_;
    int cuadros_ = 0;
    // The program's one tracker, made at start-up step 1 before any window.
    std::unique_ptr<tracker::RealTimeTracker> tracker_instance;
    std::unique_ptr<engine::Application> app;
    engine::Handle<engine::Sky> sky_env;
    engine::Handle<engine::DirectionalLight> sun;
    scene::entorno::Estadio estadio_;
    engine::Handle<scene::camaras::StadiumCamera> camara_libre;
    std::string modo_actual{scene::camaras::VISTA_SEGUIMIENTO};
    engine::Handle<scene::PelotaSoftball> pelota;
    bool pending_config_save = false;
    double last_config_change_time = 0.0;  // wall clock, seconds
    double last_preview_update = 0.0;      // wall clock, seconds
    std::unique_ptr<interface::InterfazManagerEntrada> ui_manager;
    // Copies of the interface manager's fields of the same names, taken after every rebuild.
    engine::Handle<engine::Entity> admin_ui;
    engine::Handle<engine::Entity> preview_panel;
    engine::Handle<engine::Entity> aviso_sin_camara;
    std::vector<engine::Handle<engine::Button>> cam_buttons;
    int msaa = 0;
    // The live preview's texture and the panel it was made for.
    std::shared_ptr<engine::Texture> video_tex_;
    engine::Handle<engine::Entity> panel_del_video_;
    std::unique_ptr<updater::OverlayUpdatePrompt> vista_actualizador_;
    std::unique_ptr<updater::Updater> actualizador_;
};

}  // namespace quorvex::programa
