// Shared by the interface tests: a working folder of its own with an optional ui_config.json, an
// application (headless, or a window for the tests that read pixels back), and the interface
// manager made on it with callbacks and a console that record what they get.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvex/engine/application.hpp"
#include "quorvex/interface/interfaz_manager.hpp"
#include "quorvex/scene/entorno.hpp"

namespace quorvex::interface::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const fs::path& path() const { return path_; }
    void write(const fs::path& name, std::string_view text) const;
    std::string read(const fs::path& name) const;

private:
    fs::path path_;
};

// Points the asset lookup at another folder while it lives (QUORVEX_BIN_DIR: the program's own,
// with the generated pictures and models).
class AssetRoot {
public:
    explicit AssetRoot(const fs::path& root);
    ~AssetRoot();
    AssetRoot(const AssetRoot&) = delete;
    AssetRoot& operator=(const AssetRoot&) = delete;

private:
    fs::path before_;
};

class InterfaceTest : public ::testing::Test {
protected:
    // Headless unless the test asks for a window (pixel probes), 1280 x 720 unless told.
    explicit InterfaceTest(bool window = false, engine::IntSize size = {1280, 720});
    ~InterfaceTest() override;

    fs::path config_path() const { return folder.path() / ui_config::UI_CONFIG_FILE; }
    void write_config(std::string_view text) const { folder.write(ui_config::UI_CONFIG_FILE, text); }
    std::string file_text() const { return folder.read(ui_config::UI_CONFIG_FILE); }
    // The start-up's sky dome, sun and ambient light, and the stadium, which every manager made
    // afterwards is handed.
    scene::entorno::Estadio& build_stadium();
    // Makes the manager on the current config file.
    InterfazManager& make_manager();
    // Makes it and builds the overlay, as start-up does.
    InterfazManager& make_and_render();
    void frame(double dt = 1.0 / 60.0) { app->step(dt); }
    // A left click at a point of the interface layer (press in one frame, release in the next).
    void click_at(engine::Vec2 p);
    // The overlay point at the centre of an entity.
    static engine::Vec2 centre_of(const engine::Entity& e);
    // Entities named `name` below `root` (depth first).
    static std::vector<engine::Entity*> named(const engine::Entity& root, std::string_view name);

    TempFolder folder;
    std::unique_ptr<engine::Application> app;
    std::unique_ptr<scene::entorno::Estadio> estadio;
    std::unique_ptr<InterfazManager> manager;
    std::vector<std::string> console;
    std::vector<std::string> views;  // every view applied: a fixed view's name or "Seguimiento"
    int theme_changes = 0;
};

}  // namespace quorvex::interface::testing
