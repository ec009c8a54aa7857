// The program's scene with the interface manager over it, as start-up leaves them, for the tools
// and benchmarks that look at the overlay: start-up steps 9 to 22 in a window of their own, the
// tracker without a camera and with a detector that never sees a ball, the overlay's configuration
// file in a folder of the caller's. Main thread only.
#pragma once

#include <filesystem>
#include <memory>

#include "programa.hpp"
#include "quorvex/common/console.hpp"
#include "quorvex/engine/application.hpp"
#include "quorvex/interface/interfaz_manager.hpp"

namespace quorvex::interface::shots {

class EscenaConInterfaz {
public:
    EscenaConInterfaz(const engine::AppConfig& ventana, const std::filesystem::path& carpeta,
                      ConsoleSink consola);
    ~EscenaConInterfaz();
    EscenaConInterfaz(const EscenaConInterfaz&) = delete;
    EscenaConInterfaz& operator=(const EscenaConInterfaz&) = delete;

    engine::Application& app() { return *app_; }
    programa::Programa& programa() { return programa_; }
    InterfazManager& ui() { return *ui_; }

private:
    programa::Programa programa_;
    engine::Application* app_ = nullptr;  // owned by the program state
    std::unique_ptr<InterfazManager> ui_;
};

}  // namespace quorvex::interface::shots
