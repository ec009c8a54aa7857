/*
 * Provides the shared test fixture: a uniquely named temporary folder that is deleted on
 * destruction, a scoped swap of the asset lookup root, and an InterfaceTest that owns the
 * application, the stadium and the interface manager. Every callback handed to the stadium and the
 * manager appends to console or views, or bumps theme_changes, so tests check what the callbacks
 * received. build_stadium must run before make_manager for the manager to get a stadium, because
 * estadio.get() is read when the manager is built.
 */
#include "interface_fixture.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "quorvex/engine/assets.hpp"
#include "quorvex/engine/lights.hpp"
#include "quorvex/engine/scene.hpp"

namespace quorvex::interface::testing {

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random_device draws joined into the name make a clash between fixtures alive at the same
    // time unlikely.
    path_ = fs::temp_directory_path() / ("quorvex-interface-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Owner permissions are added back first, so a test that locked part of the folder still gets
    // it removed; the error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void TempFolder::write(const fs::path& name, std::string_view text) const {
    // Binary mode writes the bytes exactly as given, with no newline translation, which the
    // exact-text checks rely on.
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
}

std::string TempFolder::read(const fs::path& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The previous root is captured before set_root replaces it, and the destructor puts it back;
// copying is deleted so the restore runs only once.
AssetRoot::AssetRoot(const fs::path& root) : before_(engine::Assets::instance().root()) {
    engine::Assets::instance().set_root(root);
}

AssetRoot::~AssetRoot() { engine::Assets::instance().set_root(before_); }

InterfaceTest::InterfaceTest(bool window, engine::IntSize size) {
    engine::AppConfig config{.samples = 0, .headless = !window, .borderless_fullscreen = false};
    config.width = size.width;
    config.height = size.height;
    app = std::make_unique<engine::Application>(config);
}

InterfaceTest::~InterfaceTest() {
    // The manager holds a reference to the application and a pointer to the stadium, so it is
    // destroyed first and the application last.
    manager.reset();
    estadio.reset();
    app.reset();
}

scene::entorno::Estadio& InterfaceTest::build_stadium() {
    // The sky is spawned first because crear_entorno is given its address.
    auto& sky = engine::spawn<engine::Sky>();
    engine::spawn<engine::DirectionalLight>();
    engine::spawn<engine::AmbientLight>();
    estadio = std::make_unique<scene::entorno::Estadio>(
        [this](std::string_view line) { console.emplace_back(line); });
    estadio->crear_entorno(&sky);
    return *estadio;
}

InterfazManager& InterfaceTest::make_manager() {
    // Any earlier manager is destroyed before the new one is built, so two managers never exist
    // together.
    manager.reset();
    // estadio.get() is null unless build_stadium ran first; a fixed view records its name, the
    // follow view records "Seguimiento", and each theme change adds one.
    manager = std::make_unique<InterfazManager>(
        EntornoInterfaz{.app = *app,
                        .consola = [this](std::string_view line) { console.emplace_back(line); },
                        .registro = {},
                        .archivo_config = config_path(),
                        .estadio = estadio.get()},
        app->camera(), [this](std::string_view view) { views.emplace_back(view); },
        [this] { views.emplace_back("Seguimiento"); },
        [this](interface::InterfazManagerEntrada&) { ++theme_changes; });
    return *manager;
}

InterfazManager& InterfaceTest::make_and_render() {
    make_manager().renderizar();
    return *manager;
}

void InterfaceTest::click_at(engine::Vec2 p) {
    app->inject_pointer(p);
    // The press and the release happen in separate frames, so the interface sees a full click.
    app->inject_key("left mouse", engine::KeyAction::Press);
    frame();
    app->inject_key("left mouse", engine::KeyAction::Release);
    frame();
}

engine::Vec2 InterfaceTest::centre_of(const engine::Entity& e) { return engine::Vec2(e.world_position()); }

// Returns every match, or an empty vector when none is found, in which case a caller's .at(0)
// throws.
std::vector<engine::Entity*> InterfaceTest::named(const engine::Entity& root, std::string_view name) {
    std::vector<engine::Entity*> out;
    for (engine::Entity* e : root.descendants())
        if (e->name() == name) out.push_back(e);
    return out;
}

}  // namespace quorvex::interface::testing
