// The program's 3D window sized to a stored `resolucion` (ui_config/video_settings.hpp): what the
// interface manager does at start and the video settings window at "Aplicar".
#pragma once

#include <string_view>

#include "quorvex/common/console.hpp"

namespace quorvex::engine {
class Application;
}

namespace quorvex::interface_windows {

// Sizes a framed window to a stored `resolucion` that gives two whole numbers
// (ui_config::da_dos_enteros; any other text is no stored size: the window is kept as
// mantener_tamano keeps it, and nothing is said): the size it names, which the application cuts to what the
// main monitor takes (engine::Application::set_window_size). Numbers that name no size of at least 1 x 1 keep
// the window as mantener_tamano does. Whenever the window ends at another size than the one named,
// ui_config::aviso_resolucion goes to `consola`. True when the window is to be centred: it was
// sized to the named size, or keeping its size changed it.
bool ajustar_ventana(engine::Application& app, std::string_view resolucion, const ConsoleSink& consola);

// Keeps a framed window at the size it has, as far as the frame it has now leaves room for it on
// the main monitor (a window opened over the whole monitor is cut to fit with its title bar). True
// when that changed its size: the caller then centres it.
bool mantener_tamano(engine::Application& app);

}  // namespace quorvex::interface_windows
