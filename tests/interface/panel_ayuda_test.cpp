// The help panel: its rows laid out by the icons' widths and the texts' measured widths, icons that
// keep their pictures' aspect or stay white rectangles when missing, the sixteen generated icons,
// and how it opens, closes and swallows clicks.
#include "panel_ayuda.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "interface_fixture.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"
#include "temas.hpp"

namespace quorvex::interface {
namespace {

using engine::Entity;
namespace fs = std::filesystem;
using namespace panel_ayuda;

// A w x h picture the image reader takes whatever the file is called.
void write_picture(const fs::path& path, int w, int h) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n" << std::string(static_cast<std::size_t>(w * h * 3), '\x80');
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
};

TEST_F(HelpTest, WithoutIconsSixteenWhiteRectanglesAndEveryTextInItsPlace) {
    testing::TempFolder empty;
    const testing::AssetRoot root(empty.path());
    make_and_render();
    int icons = 0;
    for (const Fila& fila : FILAS) {
        SCOPED_TRACE(std::string(fila.etiqueta));
        ASSERT_EQ(texts(fila.etiqueta).size(), 1u);
        EXPECT_FLOAT_EQ(texts(fila.etiqueta)[0]->x(), ETIQUETA_X);
        float x = PRIMER_X;
        for (int i = 0; i < fila.cuantos; ++i, ++icons) {
            const Item& item = fila.items[static_cast<std::size_t>(i)];
            Entity& quad = icon(item.icono);
            EXPECT_FALSE(quad.texture());
            EXPECT_EQ(quad.color(), engine::color::white);
            EXPECT_FLOAT_EQ(quad.scale().x, item.ancho);
            EXPECT_FLOAT_EQ(quad.scale().y, ALTO_ICONO);
            EXPECT_FLOAT_EQ(quad.x(), x + item.ancho / 2);
            EXPECT_FLOAT_EQ(quad.y(), fila.y);
            x += item.ancho + TRAS_ICONO;
            // The text right after its icon, a little below its middle, drawn at 0.9; the next item
            // after the text's width measured at scale 1.
            int found = 0;
            for (const engine::Text* t : texts(item.texto))
                if (std::abs(t->x() - x) < 1e-5f && std::abs(t->y() - (fila.y - TEXTO_BAJO)) < 1e-6f &&
                    t->scale().x == 0.9f)
                    ++found;
            EXPECT_EQ(found, 1) << item.texto;
            x += engine::text_width(item.texto) + TRAS_TEXTO;
        }
    }
    EXPECT_EQ(icons, 16);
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
    for (const Fila& fila : FILAS)
        for (int i = 0; i < fila.cuantos; ++i) {
            const Item& item = fila.items[static_cast<std::size_t>(i)];
            SCOPED_TRACE(std::string(item.icono));
            Entity& quad = icon(item.icono);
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

TEST_F(HelpTest, UnderCyberNeonTheBorderAndTitlesTakeTheSecondAccent) {
    write_config(R"({"theme": "Cyber Neon"})");
    make_and_render();
    const engine::Color cyan = rgb(0x00FFFF);
    EXPECT_EQ(texts("CONTROLES DE CALIBRACIÓN").at(0)->color(), cyan);
    EXPECT_EQ(texts("ACCIONES RÁPIDAS").at(0)->color(), cyan);
    int borders = 0;
    for (Entity* e : help().children())
        if (e->z() > 0.005f) {
            EXPECT_EQ(e->color(), cyan);
            ++borders;
        }
    EXPECT_EQ(borders, 1);
}

}  // namespace
}  // namespace quorvex::interface
