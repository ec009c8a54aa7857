// The entry module: the program's start-up in its fixed order, the frame hook (debounced
// calibration save, live preview refresh) and the camera-view callbacks handed to the interface.
// Owns the application, the sky, the sun, the camera rig, the ball and (once it exists) the
// interface manager for the whole run. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/engine/application.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/widgets.hpp"
#include "quorvex/scene/camaras.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/scene/interfaz.hpp"
#include "quorvex/scene/pelota.hpp"

namespace quorvex::scene::programa {

inline constexpr double SAVE_DEBOUNCE_SECONDS = 0.5;
inline constexpr double PREVIEW_REFRESH_SECONDS = 0.033;

// --- module state -----------------------------------------------------------------------------
inline std::unique_ptr<engine::Application> app;
inline engine::Handle<engine::Sky> sky_env;
inline engine::Handle<engine::DirectionalLight> sun;
inline entorno::Estadio estadio;
inline engine::Handle<camaras::StadiumCamera> camara_libre;
inline std::string modo_actual = "Seguimiento";
inline engine::Handle<PelotaSoftball> pelota;
inline bool pending_config_save = false;
inline double last_config_change_time = 0.0;  // wall clock, seconds
inline double last_preview_update = 0.0;      // wall clock, seconds
inline InterfazManagerEntrada* ui_manager = nullptr;
inline engine::Handle<engine::Entity> admin_ui;
inline engine::Handle<engine::Entity> preview_panel;
inline std::vector<engine::Handle<engine::Button>> cam_buttons;
inline int msaa = 0;

// Makes the interface manager (start-up step 19), given the framework's camera and the three view
// callbacks, in this order. Empty while the interface is not part of the program: start-up then
// skips steps 19 to 22 and runs without the operator panels.
using ViewCallback = std::function<void(std::string_view view_name)>;
using FollowCallback = std::function<void()>;
using ThemeChangedCallback = std::function<void(InterfazManagerEntrada& manager)>;
using CrearInterfaz = std::function<std::unique_ptr<InterfazManagerEntrada>(
    engine::Camera& camera, ViewCallback set_camera_cb, FollowCallback set_camara_seguimiento_cb,
    ThemeChangedCallback on_theme_change)>;
inline CrearInterfaz crear_interfaz;

// The whole start-up, then the frame loop until the window closes; the process's exit status.
// `argv0` is the path the program was started with (the updater restarts it by that path).
int iniciar(const char* argv0 = nullptr);

// The frame hook and the program-wide input hook.
void update();
void input(std::string_view key);

// The camera-view callbacks handed to the interface manager.
void wrapper_set_camera(std::string_view view_name);
void wrapper_set_seguimiento();
void on_theme_change(InterfazManagerEntrada& manager);

}  // namespace quorvex::scene::programa
