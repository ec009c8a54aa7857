// The program's 3D window sized to a stored `resolucion`.
#include "quorvex/interface_windows/ventana_principal.hpp"

#include "quorvex/engine/application.hpp"
#include "quorvex/ui_config/video_settings.hpp"

namespace quorvex::interface_windows {

bool ajustar_ventana(engine::Application& app, std::string_view resolucion, const ConsoleSink& consola) {
    if (!ui_config::da_dos_enteros(resolucion)) return false;
    const std::optional<ui_config::WindowSize> pedido = ui_config::tamano_pedido(resolucion);
    bool centrar = true;
    if (pedido)
        app.set_window_size(pedido->width, pedido->height);
    else
        centrar = mantener_tamano(app);
    const engine::IntSize usado = app.window_size();
    if (!pedido || usado.width != pedido->width || usado.height != pedido->height)
        if (consola) consola(ui_config::aviso_resolucion(resolucion, {usado.width, usado.height}));
    return centrar;
}

bool mantener_tamano(engine::Application& app) {
    const engine::IntSize antes = app.window_size();
    return !(app.set_window_size(antes.width, antes.height) == antes);
}

}  // namespace quorvex::interface_windows
