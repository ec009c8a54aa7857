// The program's scene with the interface manager over it, without a camera.
#include "escena.hpp"

#include <vector>

namespace quorvex::interface::shots {

namespace {

// The tracker stands still: a detector that never sees a ball.
class SinPelota final : public tracker::Detector {
public:
    std::vector<tracker::Box> detect(const cv::Mat&, float) override { return {}; }
};

}  // namespace

EscenaConInterfaz::EscenaConInterfaz(const engine::AppConfig& ventana, const std::filesystem::path& carpeta,
                                     ConsoleSink consola)
    : programa_({}) {
    tracker::TrackerOptions options;
    options.config_file = carpeta / tracker::CONFIG_FILE_NAME;  // never written
    options.detector = std::make_unique<SinPelota>();
    options.open_camera = false;
    auto seguidor = std::make_unique<tracker::RealTimeTracker>(0, std::move(options));
    tracker::RealTimeTracker& tracker = *seguidor;
    auto aplicacion = std::make_unique<engine::Application>(ventana);
    app_ = aplicacion.get();
    programa_.construir_escena(std::move(aplicacion), std::move(seguidor));
    ui_ = std::make_unique<InterfazManager>(
        EntornoInterfaz{.app = *app_,
                        .consola = std::move(consola),
                        .registro = {},
                        .archivo_config = carpeta / ui_config::UI_CONFIG_FILE,
                        .tracker = &tracker,
                        .estadio = &programa_.estadio()},
        app_->camera(), [this](std::string_view view) { programa_.wrapper_set_camera(view); },
        [this] { programa_.wrapper_set_seguimiento(); },
        [this](interface::InterfazManagerEntrada& m) { programa_.on_theme_change(m); });
    // Start-up steps 20 to 22: handed to the stadium, the overlay built, the view applied.
    programa_.estadio().set_ui_manager(ui_.get());
    ui_->renderizar();
    programa_.on_theme_change(*ui_);
}

EscenaConInterfaz::~EscenaConInterfaz() {
    programa_.estadio().set_ui_manager(nullptr);
    ui_.reset();
}

}  // namespace quorvex::interface::shots
