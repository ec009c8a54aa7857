// The help panel as the operator sees it: its titles and rows (the texts written out here) laid out
// by the icons' widths and the texts' measured widths, icons that keep their pictures' aspect or
// stay white rectangles when missing, the sixteen generated icons, the theme's colours on it, and
// how it opens, closes and swallows clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "interface_fixture.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Entity;
namespace fs = std::filesystem;
using engine::Vec2;

// A w x h picture the image reader takes whatever the file is called.
void write_picture(const fs::path& path, int w, int h) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n" << std::string(static_cast<std::size_t>(w * h * 3), '\x80');
}

// The panel as the operator reads it: each row's height and label, then left to right each key
// icon's file, the width of its quad and the text after it.
struct Key {
    const char* icon;
    float width;
    const char* text;
};
struct Row {
    float y;
    const char* label;
    std::vector<Key> keys;
};
const Row ROWS[] = {
    {0.25f,
     "Caja Naranja (Home):",
     {{"arrows.png", 0.1f, "Mover  |"}, {"zx.png", 0.07f, "Ancho  |"}, {"cv.png", 0.07f, "Alto"}}},
    {0.17f, "Línea Rosa (Pitcher):", {{"wasd.png", 0.1f, "Mover  |"}, {"qe.png", 0.07f, "Ancho"}}},
    {0.09f,
     "Caja Amarilla (Windup):",
     {{"tfgh.png", 0.1f, "Mover  |"}, {"78.png", 0.07f, "Ancho  |"}, {"90.png", 0.07f, "Alto"}}},
    {0.01f,
     "Ajustes Globales:",
     {{"i.png", 0.035f, "Invertir Y  |"}, {"U.png", 0.035f, "Espejo X  |"}, {"R.png", 0.035f, "Reset"}}},
    {-0.17f,
     "Vista Libre:",
     {{"rmb.png", 0.03f, "Mover Cámara  |"}, {"mmb.png", 0.03f, "Panear  |"}, {"zoom.png", 0.03f, "Zoom"}}},
    {-0.25f,
     "Repetición/UI:",
     {{"P.png", 0.035f, "Repetición Manual  |"}, {"tab.png", 0.05f, "Mostrar/Ocultar Interfaz"}}},
};

// Colours within a rounding of their 8-bit values.
void expect_colour(engine::Color got, engine::Color want, const std::string& what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 0.5f / 255) << what << " channel " << c;
}

class HelpTest : public testing::InterfaceTest {
protected:
    Entity& help() const { return *manager->overlay().help_master; }
    Entity& icon(std::string_view file) const { return *named(help(), file).at(0); }
    // The help panel's text labels that read exactly `s`.
    std::vector<engine::Text*> texts(std::string_view s) const {
        std::vector<engine::Text*> out;
        for (Entity* e : help().children())
            if (auto* t = dynamic_cast<engine::Text*>(e); t != nullptr && t->text() == s) out.push_back(t);
        return out;
    }
    int text_count() const {
        int n = 0;
        for (Entity* e : help().children()) n += dynamic_cast<engine::Text*>(e) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(HelpTest, WithoutIconsSixteenWhiteRectanglesAndEveryTextInItsPlace) {
    testing::TempFolder empty;
    const testing::AssetRoot root(empty.path());
    write_config(R"({"theme": "Dark Glass"})");
    make_and_render();
    const engine::Color text_colour = engine::color::from_hex("#F0F0F5");
    // The two titles, in the help accent.
    for (const auto& [title, y] :
         {std::pair{"CONTROLES DE CALIBRACIÓN", 0.35f}, std::pair{"ACCIONES RÁPIDAS", -0.09f}}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(texts(title).size(), 1u);
        const engine::Text& t = *texts(title)[0];
        EXPECT_FLOAT_EQ(t.x(), 0.0f);
        EXPECT_FLOAT_EQ(t.y(), y);
        EXPECT_FLOAT_EQ(t.scale().x, 1.2f);
        EXPECT_EQ(t.origin(), Vec2(0.0f));
        expect_colour(t.color(), engine::color::from_hex("#0A84FF"), "title");
    }
    int icons = 0, shown = 2;  // the texts so far: the titles
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.label);
        // The label in mid grey, its left edge at -0.7 and its middle on the row.
        ASSERT_EQ(texts(row.label).size(), 1u);
        const engine::Text& label = *texts(row.label)[0];
        EXPECT_FLOAT_EQ(label.x(), -0.7f);
        EXPECT_FLOAT_EQ(label.y(), row.y);
        EXPECT_FLOAT_EQ(label.scale().x, 0.9f);
        EXPECT_EQ(label.origin(), Vec2(-0.5f, 0.0f));
        expect_colour(label.color(), engine::Color(0.5f, 0.5f, 0.5f, 1.0f), "label");
        ++shown;
        float x = -0.2f;
        for (const Key& key : row.keys) {
            SCOPED_TRACE(key.icon);
            ++icons;
            Entity& quad = icon(key.icon);
            EXPECT_FALSE(quad.texture());
            EXPECT_EQ(quad.color(), engine::color::white);
            EXPECT_FLOAT_EQ(quad.scale().x, key.width);
            EXPECT_FLOAT_EQ(quad.scale().y, 0.05f);
            EXPECT_FLOAT_EQ(quad.x(), x + key.width / 2);
            EXPECT_FLOAT_EQ(quad.y(), row.y);
            x += key.width + 0.015f;
            // The text right after its icon, 0.01 below the row's middle, drawn at 0.9; the next
            // item after the text's width measured at scale 1.
            int found = 0;
            for (const engine::Text* t : texts(key.text))
                if (std::abs(t->x() - x) < 1e-5f && std::abs(t->y() - (row.y - 0.01f)) < 1e-6f) {
                    ++found;
                    EXPECT_FLOAT_EQ(t->scale().x, 0.9f);
                    EXPECT_EQ(t->origin(), Vec2(-0.5f, 0.0f));
                    expect_colour(t->color(), text_colour, key.text);
                }
            EXPECT_EQ(found, 1) << key.text;
            ++shown;
            x += engine::text_width(key.text) + 0.04f;
        }
    }
    EXPECT_EQ(icons, 16);
    EXPECT_EQ(text_count(), shown) << "the panel shows texts beyond its titles and rows";
}

TEST_F(HelpTest, AnIconKeepsItsPicturesAspectAtItsWidth) {
    testing::TempFolder pictures;
    write_picture(pictures.path() / "arrows.png", 200, 100);
    write_picture(pictures.path() / "zx.png", 40, 40);
    const testing::AssetRoot root(pictures.path());
    make_and_render();
    EXPECT_FLOAT_EQ(icon("arrows.png").scale().x, 0.1f);
    EXPECT_FLOAT_EQ(icon("arrows.png").scale().y, 0.05f);
    EXPECT_FLOAT_EQ(icon("zx.png").scale().x, 0.07f);
    EXPECT_FLOAT_EQ(icon("zx.png").scale().y, 0.07f);
    EXPECT_EQ(icon("zx.png").texture()->filter(), engine::TextureFilter::Trilinear);
}

TEST_F(HelpTest, TheGeneratedIconsAreAllFoundAndFitTheirRows) {
    const testing::AssetRoot root(QUORVEX_BIN_DIR);
    make_and_render();
    for (const Row& row : ROWS)
        for (const Key& key : row.keys) {
            SCOPED_TRACE(key.icon);
            Entity& quad = icon(key.icon);
            ASSERT_TRUE(quad.texture());
            // Rows stand 0.08 apart: an icon stays clear of its neighbours' rows, and a key is
            // drawn about as high whichever picture it is on.
            EXPECT_LT(quad.scale().y, 0.075f);
            EXPECT_GT(quad.scale().y, 0.03f);
        }
}

TEST_F(HelpTest, ShownByItsButtonHiddenByCerrarManualAndClosedByARebuild) {
    make_and_render();
    EXPECT_FALSE(help().enabled());
    EXPECT_EQ(help().parent(), manager->admin_ui().get());
    engine::Button* open = nullptr;
    for (Entity* e : manager->admin_ui()->descendants())
        if (auto* b = dynamic_cast<engine::Button*>(e); b != nullptr && b->text() == "Manual de Controles")
            open = b;
    ASSERT_NE(open, nullptr);
    click_at(centre_of(*open));
    EXPECT_TRUE(help().enabled());
    // Tab hides it with the operator panels and brings it back as it was.
    manager->admin_ui()->set_enabled(false);
    EXPECT_FALSE(help().enabled_in_tree());
    manager->admin_ui()->set_enabled(true);
    EXPECT_TRUE(help().enabled_in_tree());
    click_at(centre_of(*named(help(), "btn_cerrar_manual").at(0)));
    EXPECT_FALSE(help().enabled());
    click_at(centre_of(*open));
    manager->set_tema(manager->tema_actual());  // a confirmed pitch
    EXPECT_FALSE(help().enabled());
}

TEST_F(HelpTest, ItsBackgroundTakesTheClicksMeantForWhatLiesBehind) {
    make_and_render();
    manager->overlay().help_master->set_enabled(true);
    // The monitor panel's pin button lies behind the help panel.
    PanelMaster* monitor = nullptr;
    for (const auto& p : manager->paneles()._instances())
        if (auto* pm = dynamic_cast<PanelMaster*>(p.get()); pm != nullptr && pm->key_name == "left_panel")
            monitor = pm;
    ASSERT_NE(monitor, nullptr);
    click_at(centre_of(*monitor->b_pin));
    EXPECT_FALSE(monitor->is_pinned());
}

// The background in the panel colour, the border and both titles in the help accent (under
// "Cyber Neon" its second accent, not its accent), "Cerrar Manual" in the button colour with its
// text in the text colour.
TEST_F(HelpTest, ItsBackgroundBorderTitlesAndCloseButtonTakeTheThemesColours) {
    struct Case {
        const char* theme;
        const char* panel;  // at 230/255
        const char* accent;
        const char* button;
        const char* text;
    };
    const Case cases[] = {{"Dark Glass", "#1E1E22", "#0A84FF", "#2C2C2E", "#F0F0F5"},
                          {"Cyber Neon", "#0C0819", "#00FFFF", "#140F28", "#FFFFFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        write_config(std::string(R"({"theme": ")") + c.theme + "\"}");
        make_and_render();
        const engine::Color accent = engine::color::from_hex(c.accent);
        expect_colour(texts("CONTROLES DE CALIBRACIÓN").at(0)->color(), accent, "first title");
        expect_colour(texts("ACCIONES RÁPIDAS").at(0)->color(), accent, "second title");
        // The two quads the size of the panel: the background and, just behind it, the border.
        int found = 0;
        for (Entity* e : help().children()) {
            if (dynamic_cast<engine::Text*>(e) != nullptr || e->scale().x < 1.0f) continue;
            ++found;
            if (e->z() == 0.0f) {
                EXPECT_EQ(Vec2(e->scale()), Vec2(1.5f, 0.8f));
                expect_colour(e->color(), engine::color::from_hex(c.panel, 230.0f / 255), "background");
            } else {
                EXPECT_FLOAT_EQ(e->z(), 0.01f);
                EXPECT_EQ(Vec2(e->scale()), Vec2(1.51f, 0.81f));
                expect_colour(e->color(), accent, "border");
            }
        }
        EXPECT_EQ(found, 2);
        auto& close = dynamic_cast<engine::Button&>(*named(help(), "btn_cerrar_manual").at(0));
        EXPECT_EQ(close.text(), "Cerrar Manual");
        EXPECT_EQ(Vec2(close.position()), Vec2(0.0f, -0.34f));
        EXPECT_EQ(Vec2(close.scale()), Vec2(0.3f, 0.06f));
        expect_colour(close.color(), engine::color::from_hex(c.button), "close button");
        expect_colour(close.text_color(), engine::color::from_hex(c.text), "close button's text");
    }
}

}  // namespace
}  // namespace quorvex::interface
