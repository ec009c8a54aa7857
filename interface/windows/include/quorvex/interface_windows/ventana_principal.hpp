// The program's 3D window sized to a stored `resolucion` (ui_config/video_settings.hpp): what the
// interface manager does at start and the video settings window at "Aplicar".
#pragma once

#include <string_view>

#include "quorvex/common/console.hpp"

namespace quorvex::engine {
class Application;
}

namespace quorvex::interface_windows {

// Sizes a framed window to the stored `resolucion`: the size it names, which the application cuts
// to what the main monitor takes (engine::Application::set_window_size). A text that names no
// size of at least 1 x 1 leaves the window as it is. Whenever the window ends at another size than
// the one named, ui_config::aviso_resolucion goes to `consola`. True when the window was sized (the
// caller centres it).
bool ajustar_ventana(engine::Application& app, std::string_view resolucion, const ConsoleSink& consola);

}  // namespace quorvex::interface_windows
