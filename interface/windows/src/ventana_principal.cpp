// The program's 3D window sized to a stored `resolucion`.
#include "quorvex/interface_windows/ventana_principal.hpp"

#include "quorvex/engine/application.hpp"
#include "quorvex/ui_config/video_settings.hpp"

namespace quorvex::interface_windows {

bool ajustar_ventana(engine::Application& app, std::string_view resolucion, const ConsoleSink& consola) {
    const std::optional<ui_config::WindowSize> pedido = ui_config::tamano_pedido(resolucion);
    const engine::IntSize usado =
        pedido ? app.set_window_size(pedido->width, pedido->height) : app.window_size();
    if (!pedido || usado.width != pedido->width || usado.height != pedido->height)
        if (consola) consola(ui_config::aviso_resolucion(resolucion, {usado.width, usado.height}));
    return pedido.has_value();
}

}  // namespace quorvex::interface_windows
