// What the settings windows use of the rest of the program, handed to every opener.
//
// The windows depend on no other part of the interface: the interface manager fills one
// SettingsContext with references to what it owns and with callables for its own operations and
// the stadium's, and the settings menu and the pitcher card pass it to the openers
// (ventanas.hpp). The context must outlive every window opened with it, also across a rebuild of
// the overlay while a window is open (the interface theme editor and the pitcher profile editor
// cause one): the manager keeps it, not the menu. Everything runs on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvex/common/console.hpp"
#include "quorvex/interface_windows/camera_probe.hpp"
#include "quorvex/interface_windows/colors.hpp"
#include "quorvex/interface_windows/desktop.hpp"
#include "quorvex/ui_config/ui_config.hpp"

class QWidget;

namespace quorvex::engine {
class Application;
}
namespace quorvex::tracker {
class RealTimeTracker;
}

namespace quorvex::interface_windows {

// The palette colours with which the settings menu was built: a window opened from it takes its
// background from C_PANEL and its command buttons from C_BTN_IDLE, and keeps them while it is open.
struct MenuColors {
    Color C_PANEL;
    Color C_BTN_IDLE;
};

// One file-type filter of the image file chooser: "Archivos de imagen", "*.png *.jpg *.jpeg".
struct FileFilter {
    std::string name;
    std::string patterns;
};

// The colour chooser and the image file chooser, modal to `parent`. Tests script them; an empty
// member stands for the desktop toolkit's own dialog (QColorDialog, QFileDialog).
struct Choosers {
    // The colour chosen, "#rrggbb", or nothing when the operator cancels. `initial` is a colour
    // text ("#RRGGBB").
    std::function<std::optional<std::string>(QWidget* parent, const std::string& title,
                                             const std::string& initial)>
        color;
    // The path chosen, exactly as the chooser gives it, or nothing when the operator cancels.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& title,
                                             const std::vector<FileFilter>& filters)>
        image_file;
};

struct SettingsContext {
    // --- desktop --------------------------------------------------------------------------------
    QtRuntime& qt;        // the program's one runtime, made with the log file's sink
    ConsoleSink console;  // the program's console lines
    Choosers choosers;

    // --- interface configuration and manager --------------------------------------------------
    ui_config::ConfigUi& config;               // `config` of InterfazManager: ui_config.json
    std::function<std::string()> tema_actual;  // the current interface theme
    // Stores the interface theme, writes the file, rebuilds the overlay, runs the theme callback.
    std::function<void(const std::string& nombre)> set_tema;
    // The shadow step with a `video_settings` record (`sombras`, `res_sombras`).
    std::function<void(const ui_config::VideoSettings& video)> aplicar_graficos;

    // --- stadium --------------------------------------------------------------------------------
    // The stadium's custom field colours as they stand (pasto, infield, ...: "#RRGGBB"), and those
    // of its default field theme, which the field theme editor's "Restablecer" writes.
    std::function<std::map<std::string, std::string>()> colores_campo;
    std::map<std::string, std::string> colores_campo_restablecer;
    // Merges the given custom field colours into the stadium's and, while the custom field theme
    // is shown, applies it again.
    std::function<void(const std::map<std::string, std::string>& colores)> set_tema_personalizado;
    // Loads an image (a path, else a name for the asset lookup) into fence-logo slot 0 to 4.
    std::function<void(const std::string& ruta, int slot)> set_logo_barda;

    // --- engine application: window mode and size, frame clock, fog, one frame on demand, and
    //     the frame loop's resumption after each window ---------------------------------------
    engine::Application& app;

    // --- tracker ------------------------------------------------------------------------------
    // The camera fields the camera settings window reads and the marks it mirrors.
    tracker::RealTimeTracker& tracker;
    // The camera change (device, width, height, fps, flip_h, flip_v), true when the camera opened;
    // empty: tracker.change_camera, then whether the tracker's camera is open.
    std::function<bool(int, int, int, int, bool, bool)> change_camera;
    // The devices the camera probe opens; empty: OpenCV's video capture.
    std::shared_ptr<CaptureDevices> capture_devices;
};

}  // namespace quorvex::interface_windows
