// The update prompt on the overlay: a signed offer from a loopback server reaches the screen only
// through the frame-loop hand-off, drawn as its layout says; "Más Tarde" removes it with its
// backdrop; "Actualizar Ahora" hides both buttons and shows the progress text, and a download that
// fails draws its error, whole within the window, and then removes the prompt. In a real window of
// 1920 x 1080, pixels read back. With QUORVEX_SHOTS_DIR set, the error prompts are also written
// there as PNG pictures.
#include "quorvex/updater/overlay_prompt.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.hpp"
#include "patience.hpp"
#include "quorvex/engine/engine.hpp"
#include "quorvex/updater/manifest.hpp"
#include "quorvex/updater/signing.hpp"
#include "quorvex/updater/texts.hpp"
#include "quorvex/updater/updater.hpp"
#include "updater_test_access.hpp"

namespace quorvex::updater {

// What the tests look at of the prompt beyond update_panel and txt_status.
struct OverlayUpdatePromptTestAccess {
    static const engine::Handle<engine::Entity>& backdrop(const OverlayUpdatePrompt& v) {
        return v.backdrop_;
    }
    static const engine::Handle<engine::Button>& btn_update_now(const OverlayUpdatePrompt& v) {
        return v.btn_update_now_;
    }
    static const engine::Handle<engine::Button>& btn_later(const OverlayUpdatePrompt& v) {
        return v.btn_later_;
    }
    static const engine::Handle<engine::Entity>& frame_hook(const OverlayUpdatePrompt& v) {
        return v.frame_hook_;
    }
};

namespace {

using Access = OverlayUpdatePromptTestAccess;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::Vec2;

constexpr int WINDOW_W = 1920;
constexpr int WINDOW_H = 1080;
constexpr auto PATIENCE = waiting::PATIENCE;  // only a hang waits this long
constexpr auto FRAME = 16ms;
constexpr const char* MANIFEST_ROUTE = "/releases/update.json";
constexpr const char* ARCHIVE_ROUTE = "/releases/quorvex-0.0.8.zip";
// The archive that the signed manifest names (its size and digest); the server may serve another.
const std::string SIGNED_ARCHIVE = "PK not really an archive";

// Bright (text) pixels of `img` in the columns [x0, x1) and rows [y0, y1).
int bright_pixels(const engine::Image& img, int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += img.pixel(x, y)[0] > 200;
    }
    return count;
}

class UpdatePromptOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorvex-prompt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work = pattern;
        publish(ARCHIVE_ROUTE, test::held(test::answer("", 404)));

        settings.public_key = key.public_key;
        settings.working_dir = work;
        settings.check_timeout = 3000ms;
        settings.error_shown_for = 300ms;
        app.scene().set_clear_color(engine::color::white);
        updater = std::make_unique<Updater>(
            view, settings,
            [this](std::string_view line) {
                std::lock_guard guard(lock);
                console.emplace_back(line);
            },
            [](LogLevel, std::string_view, std::string_view) {});
    }
    void TearDown() override {
        if (updater) {
            const auto until = std::chrono::steady_clock::now() + PATIENCE;
            while (!UpdaterTestAccess::wait_idle(*updater, FRAME) &&
                   std::chrono::steady_clock::now() < until) {
                app.step(1.0 / 60.0);
            }
            EXPECT_TRUE(UpdaterTestAccess::wait_idle(*updater, 0ms));
        }
        updater.reset();
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    // A signed offer of SIGNED_ARCHIVE at `archive_path`, whose server answers with `archive`.
    void publish(const std::string& archive_path, test::TestHttpServer::Route archive) {
        const std::string manifest = write_manifest("0.0.8", server.url(archive_path),
                                                    sha256_hex(SIGNED_ARCHIVE), SIGNED_ARCHIVE.size());
        server.route(MANIFEST_ROUTE, test::answer(manifest));
        server.route(std::string(MANIFEST_ROUTE) + ".sig",
                     test::answer(sign_detached(manifest, key.secret_key) + "\n"));
        server.route(archive_path, std::move(archive));
    }
    // Frames until txt_status shows the download's error (or the prompt is gone); the last one drawn.
    engine::Image frames_until_the_error() {
        const auto until = std::chrono::steady_clock::now() + PATIENCE;
        engine::Image last = frame();
        while (!error_shown() && view.update_panel() && std::chrono::steady_clock::now() < until)
            last = frame();
        return last;
    }
    bool error_shown() const {
        return view.txt_status() && view.txt_status()->text().rfind("Error al actualizar:", 0) == 0;
    }
    // Writes `img` as DIR/name.png when QUORVEX_SHOTS_DIR names a folder DIR.
    static void picture(const engine::Image& img, const std::string& name) {
        const char* dir = std::getenv("QUORVEX_SHOTS_DIR");
        if (dir == nullptr || *dir == '\0') return;
        cv::Mat rgba(img.height, img.width, CV_8UC4, const_cast<std::uint8_t*>(img.rgba.data()));
        cv::Mat bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        cv::imwrite((fs::path(dir) / (name + ".png")).string(), bgr);
    }

    // check_for_updates and its thread's end; the offer then waits in the hand-off.
    void check() {
        updater->check_for_updates(server.url(MANIFEST_ROUTE));
        ASSERT_TRUE(UpdaterTestAccess::wait_idle(*updater, PATIENCE));
    }
    engine::Image frame() {
        app.step(1.0 / 60.0);
        return app.capture();
    }
    // A pixel of the window at a point in overlay units.
    static std::array<std::uint8_t, 4> at(const engine::Image& img, Vec2 p) {
        const float aspect = static_cast<float>(WINDOW_W) / WINDOW_H;
        const int x = static_cast<int>((p.x + aspect / 2) / aspect * WINDOW_W);
        const int y = static_cast<int>((0.5f - p.y) * WINDOW_H);
        return img.pixel(x, y);
    }
    void click(Vec2 p) {
        app.inject_pointer(p);
        app.inject_key("left mouse", engine::KeyAction::Press);
        app.step(1.0 / 60.0);
        app.inject_key("left mouse", engine::KeyAction::Release);
        app.step(1.0 / 60.0);
    }
    static Vec2 centre(const PromptButtonLayout& b) { return {b.x, b.y}; }

    engine::Application app{{.title = "update prompt",
                             .samples = 0,
                             .borderless_fullscreen = false,
                             .width = WINDOW_W,
                             .height = WINDOW_H}};
    test::TestHttpServer server;
    KeyPair key = generate_key_pair();
    fs::path work;
    UpdaterSettings settings;
    OverlayUpdatePrompt view{app};
    std::mutex lock;
    std::vector<std::string> console;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdatePromptOverlay, OfferComesThroughTheHandOffAndMasTardeRemovesIt) {
    check();
    ASSERT_TRUE(Access::frame_hook(view));
    EXPECT_EQ(Access::frame_hook(view)->model(), nullptr);
    EXPECT_FALSE(view.update_panel());  // not before the frame loop has run the hand-off
    const engine::Image shown = frame();
    picture(shown, "update_prompt_offer");

    ASSERT_TRUE(view.update_panel());
    const engine::Entity& panel = *view.update_panel();
    EXPECT_EQ(panel.parent(), &app.ui());
    EXPECT_FLOAT_EQ(panel.z(), -10.0f);
    ASSERT_TRUE(Access::backdrop(view));
    EXPECT_EQ(Access::backdrop(view)->parent(), &panel);
    EXPECT_EQ(Access::backdrop(view)->scale(), engine::Vec3(5.0f, 5.0f, 1.0f));
    EXPECT_FALSE(Access::backdrop(view)->collider().has_value());
    EXPECT_FLOAT_EQ(Access::backdrop(view)->color().a, 230.0f / 255.0f);
    ASSERT_TRUE(view.txt_status());
    EXPECT_EQ(view.txt_status()->text(), "Actualización 0.0.8 disponible");
    EXPECT_FLOAT_EQ(view.txt_status()->scale().x, 2.0f);
    EXPECT_EQ(view.txt_status()->origin(), Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(view.txt_status()->y(), 0.1f);
    EXPECT_EQ(view.txt_status()->color(), engine::color::white);
    struct ButtonCase {
        engine::Handle<engine::Button> button;
        const PromptButtonLayout& layout;
    };
    for (const ButtonCase& b : {ButtonCase{Access::btn_update_now(view), UPDATE_PROMPT.update_now},
                                ButtonCase{Access::btn_later(view), UPDATE_PROMPT.later}}) {
        ASSERT_TRUE(b.button);
        SCOPED_TRACE(std::string(b.layout.text));
        EXPECT_EQ(b.button->text(), b.layout.text);
        EXPECT_FLOAT_EQ(b.button->scale().x, b.layout.width);
        EXPECT_FLOAT_EQ(b.button->scale().y, b.layout.height);
        EXPECT_FLOAT_EQ(b.button->x(), b.layout.x);
        EXPECT_FLOAT_EQ(b.button->y(), b.layout.y);
        EXPECT_TRUE(b.button->enabled());
    }
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(console, std::vector<std::string>{texts::new_version_found("0.0.8")});
    }

    // On screen: the white view darkened all over; the azure button left of centre, drawn in front.
    const auto corner = at(shown, {-0.8f, 0.45f});
    EXPECT_NEAR(corner[0], 255 * (1 - 230 / 255.0), 3) << "backdrop";
    const auto azure = at(shown, {UPDATE_PROMPT.update_now.x - 0.13f, UPDATE_PROMPT.update_now.y + 0.03f});
    EXPECT_LT(azure[0], 10);
    EXPECT_NEAR(azure[1], 128, 4);
    EXPECT_GT(azure[2], 245);

    click(centre(UPDATE_PROMPT.later));
    EXPECT_FALSE(view.update_panel());
    EXPECT_FALSE(view.txt_status());
    EXPECT_FALSE(Access::btn_update_now(view));
    EXPECT_EQ(at(frame(), {-0.8f, 0.45f})[0], 255);  // the backdrop has gone with it
}

TEST_F(UpdatePromptOverlay, ActualizarAhoraHidesTheButtonsAndShowsTheProgress) {
    check();
    frame();
    ASSERT_TRUE(view.update_panel());
    click(centre(UPDATE_PROMPT.update_now));

    ASSERT_TRUE(view.update_panel());
    ASSERT_TRUE(Access::btn_update_now(view));
    EXPECT_FALSE(Access::btn_update_now(view)->enabled());
    EXPECT_FALSE(Access::btn_later(view)->enabled());
    EXPECT_EQ(view.txt_status()->text(), texts::download_progress(0));
    EXPECT_EQ(view.txt_status()->text(),
              "Descargando actualización (0%)...\nPor favor no cierres el programa.");
    EXPECT_EQ(view.txt_status()->line_count(), 2);
    // The buttons are gone from the screen too: the backdrop shows where "Actualizar Ahora" was.
    const engine::Image progress = frame();
    picture(progress, "update_prompt_progress");
    const auto where = at(progress, {UPDATE_PROMPT.update_now.x - 0.13f, UPDATE_PROMPT.update_now.y + 0.03f});
    EXPECT_NEAR(where[2], 255 * (1 - 230 / 255.0), 3);
    // Clicking where the buttons were does nothing.
    click(centre(UPDATE_PROMPT.later));
    EXPECT_TRUE(view.update_panel());

    // The archive is not there: the error text is drawn, then the prompt goes and the program runs
    // on. However long a frame takes, the error is set in one frame and the prompt removed in a
    // later one, at least its time after.
    server.release(ARCHIVE_ROUTE);
    const engine::Image drawn = frames_until_the_error();
    ASSERT_TRUE(error_shown());
    EXPECT_TRUE(view.update_panel());
    const int text_row = static_cast<int>((0.5f - UPDATE_PROMPT.status_y) * WINDOW_H);
    EXPECT_GT(bright_pixels(drawn, 0, WINDOW_W, text_row - 20, text_row + 20), 0) << "the error is not drawn";
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    while (view.update_panel() && std::chrono::steady_clock::now() < until) frame();
    EXPECT_FALSE(view.update_panel());
    EXPECT_FALSE(app.quit_requested());
}

struct LongErrorCase {
    const char* name;
    std::string archive_path;             // where the manifest says the archive is
    test::TestHttpServer::Route archive;  // what the server answers there
    int lines;                            // at least, once fitted
};

// Download errors longer than the window is wide: the whole text shows, inside the window.
TEST_F(UpdatePromptOverlay, ALongErrorFitsTheWindow) {
    const std::vector<LongErrorCase> cases{
        {"error_many_words", ARCHIVE_ROUTE, test::held(test::answer(std::string(SIGNED_ARCHIVE.size(), 'x'))),
         2},
        // An address longer than the window is wide breaks between its characters.
        {"error_one_long_address", "/releases/" + std::string(160, 'q') + "/quorvex-0.0.8.zip",
         test::held(test::answer("", 404)), 3},
    };
    for (const LongErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.archive_path, c.archive);
        check();
        frame();
        ASSERT_TRUE(view.update_panel());
        click(centre(UPDATE_PROMPT.update_now));
        server.release(c.archive_path);
        const engine::Image drawn = frames_until_the_error();
        ASSERT_TRUE(error_shown());
        picture(drawn, std::string("update_prompt_") + c.name);

        const engine::Text& label = *view.txt_status();
        const float aspect = static_cast<float>(WINDOW_W) / WINDOW_H;
        EXPECT_LE(label.width() * label.scale().x, aspect * UPDATE_PROMPT.status_max_width_share + 1e-4f);
        EXPECT_LE(label.height() * label.scale().y, UPDATE_PROMPT.status_max_height + 1e-4f);
        EXPECT_GE(label.line_count(), c.lines);
        EXPECT_FLOAT_EQ(label.scale().x, UPDATE_PROMPT.status_scale);
        // Only line breaks were added: every character of the error (as the console has it) shows.
        auto without_blanks = [](std::string text) {
            std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
            return text;
        };
        {
            std::lock_guard guard(lock);
            ASSERT_FALSE(console.empty());
            EXPECT_EQ(without_blanks(label.text()), without_blanks(console.back()));
        }
        // Drawn inside the window: text in the middle, none in the outer twentieth on either side.
        const int margin = WINDOW_W / 20;
        EXPECT_GT(bright_pixels(drawn, margin, WINDOW_W - margin, 0, WINDOW_H), 0);
        EXPECT_EQ(bright_pixels(drawn, 0, margin, 0, WINDOW_H), 0);
        EXPECT_EQ(bright_pixels(drawn, WINDOW_W - margin, WINDOW_W, 0, WINDOW_H), 0);

        const auto until = std::chrono::steady_clock::now() + PATIENCE;
        while (view.update_panel() && std::chrono::steady_clock::now() < until) frame();
        ASSERT_FALSE(view.update_panel());
    }
}

TEST_F(UpdatePromptOverlay, EndProgramEndsTheFrameLoopAfterTheCurrentFrame) {
    app.main_thread_queue().post([this] { view.end_program(); });
    app.run();  // returns once the hand-over has asked for the end
    EXPECT_TRUE(app.quit_requested());
}

}  // namespace
}  // namespace quorvex::updater
