// INTERNAL to the interface: the settings menu "CONFIGURACIÓN". The plain-data half keeps what the
// menu last put on the fence; the builder makes the menu, and each build re-applies the stored field
// theme, custom field colours and fence logos (ui_config's readings) to the stadium.
#pragma once

#include "quorvex/engine/entity.hpp"
#include "quorvex/engine/math.hpp"
#include "quorvex/engine/texture.hpp"
#include "quorvex/scene/entorno.hpp"
#include "quorvex/ui_config/fence_logos.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::interface::menu_temas {

// The fence's slots: the configuration's (fence_logos.hpp).
using ui_config::FENCE_SLOT_COUNT;
using ui_config::LogoBarda;

// The colour of a text written on `fondo`: white, as the menu and the card write on their theme's
// colours, unless the background is a light one (such as the panels of "Light Pro"), where white
// could not be read: then black (the readable-text rule, quorvex/common/colores.hpp).
engine::Color texto_legible(engine::Color fondo);

// A file as it stands: its time of last change and its size.
struct SelloArchivo {
    std::filesystem::file_time_type cambio;
    std::uintmax_t size;
    friend bool operator==(const SelloArchivo&, const SelloArchivo&) = default;
};
// Nothing when `archivo` is not a regular file.
std::optional<SelloArchivo> sello(const std::filesystem::path& archivo);

// What the menu last put on each fence slot. A rebuild then reads again only the pictures whose
// file changed since, or whose slot has been given another picture meanwhile (the fence logo
// window): reading five pictures at every rebuild would stall the frame that confirms a pitch.
class LogosPuestos {
public:
    // Calls `poner` (the stadium's set_logo_barda for `logo`) unless every slot it names still
    // shows the picture put there from the same file, unchanged. `slots`: the fence's logo quads.
    void aplicar(const LogoBarda& logo, const std::vector<engine::Handle<engine::Entity>>& slots,
                 const std::function<void()>& poner);

private:
    struct Puesto {
        std::string ruta;
        SelloArchivo sello;
        std::weak_ptr<engine::Texture> textura;
    };
    std::array<std::optional<Puesto>, FENCE_SLOT_COUNT> slots_;
};

}  // namespace quorvex::interface::menu_temas
