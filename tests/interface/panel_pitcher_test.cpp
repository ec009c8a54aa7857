// The pitcher card: the bar colour rule and the fill's length; in the overlay, the built-in profile,
// the rows and their defaults, the name and the team sharing the band, the photo and the gear.
#include "panel_pitcher.hpp"
#include "temas.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pp = quorvex::interface::panel_pitcher;
using Json = nlohmann::ordered_json;
using quorvex::engine::Color;

namespace {

Color c255(float r, float g, float b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

void expect_color(const Color& got, const Color& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

}  // namespace

TEST(PerfilPitcher, FillLength) {
    EXPECT_FLOAT_EQ(pp::largo_relleno(100), 0.14f);
    EXPECT_FLOAT_EQ(pp::largo_relleno(150), 0.21f);  // past the track's end and the card's edge
    EXPECT_EQ(pp::largo_relleno(0), 0.0f);
    EXPECT_EQ(pp::largo_relleno(-10), 0.0f);  // a negative percentage draws no fill
    EXPECT_FLOAT_EQ(pp::largo_relleno(1e300), 0.14f * 10);
    EXPECT_TRUE(std::isfinite(pp::largo_relleno(1e300)));
}

TEST(PerfilPitcher, BarColours) {
    const Color cyan = c255(0, 255, 255);
    const Color pink = c255(255, 0, 127);
    const Color dark = c255(0x12, 0x34, 0x56);
    struct Case {
        const char* text;
        Color want;
    };
    const Case cases[] = {
        {"FF007F", pink},          {"ff007f", pink},   {"#FF007F", pink}, {"  FF007F ", pink},
        {"FF007Fzz", pink},        {"", cyan},         {"#", cyan},       {"red", cyan},
        {"FF007", cyan},           {"##FF007F", cyan}, {"GG007F", cyan},  {"FF 07F", cyan},
        {"000000", c255(0, 0, 0)}, {"123456", dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_color(pp::color_stat(c.text), c.want);
    }
}

// --- the card in the overlay --------------------------------------------------------------------

#include "interface_fixture.hpp"
#include "picture_bytes.hpp"
#include "quorvex/common/texto.hpp"
#include "quorvex/engine/text.hpp"
#include "quorvex/engine/texture.hpp"

#include <fstream>

namespace quorvex::interface {
namespace {

using engine::Entity;

class PitcherCardTest : public testing::InterfaceTest {
protected:
    PanelMaster& card() const {
        for (const auto& p : manager->paneles()._instances())
            if (auto* pm = dynamic_cast<PanelMaster*>(p.get());
                pm != nullptr && pm->key_name == "pitcher_panel")
                return *pm;
        throw std::runtime_error("no pitcher card");
    }
    std::vector<Entity*> parts(std::string_view name) const { return named(card(), name); }
    // The card's movable titles: panel key -> text.
    std::map<std::string, std::string> titles() const {
        std::map<std::string, std::string> out;
        for (Entity* e : card().children())
            if (auto* t = dynamic_cast<TextoArrastrable*>(e)) out[t->key_name] = t->text();
        return out;
    }
    void render_with_profile(const char* profile) {
        write_config(std::string(R"({"pitcher_profile": )") + profile + "}");
        make_and_render();
    }
};

TEST_F(PitcherCardTest, WithoutARecordTheBuiltInProfileIsDrawnAndNothingOfItWritten) {
    make_and_render();  // the test folder holds no assets/pitcher_placeholder.png
    const std::map<std::string, std::string> want = {
        {"txt_pitcher_nombre", "DARIO QUELLEN"},
        {"txt_pitcher_equipo", "ZORZALES"},
        {"txt_stat_ERA", "ERA"},
        {"txt_stat_v_ERA", "2.15"},
        {"txt_stat_SO", "SO"},
        {"txt_stat_v_SO", "34"},
        {"txt_stat_BB", "BB"},
        {"txt_stat_v_BB", "8"},
        {"txt_stat_STA", "STA"},
        {"txt_stat_v_STA", "85%"},
    };
    EXPECT_EQ(titles(), want);
    EXPECT_EQ(console, std::vector<std::string>{"Archivo no encontrado: assets/pitcher_placeholder.png"});
    EXPECT_EQ(manager->overlay().img_pitcher->color(), engine::color::gray);
    EXPECT_FALSE(Json::parse(file_text()).contains("pitcher_profile"));
    // Four rows from y = -0.09 down, 0.04 apart; fills from the track's left end.
    const auto fills = parts("stat_fill");
    ASSERT_EQ(fills.size(), 4u);
    const float want_pct[] = {85, 60, 25, 85};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fills[i]->y(), -0.09f - 0.04f * static_cast<float>(i), 1e-6f);
        EXPECT_NEAR(fills[i]->scale().x, 0.14f * want_pct[i] / 100.0f, 1e-6f);
        EXPECT_NEAR(fills[i]->x() - fills[i]->scale().x / 2, -0.06f, 1e-6f);
    }
}

TEST_F(PitcherCardTest, RowsTakeTheNextPlaceAndBadValuesDrawTheirDefaults) {
    render_with_profile(R"({"name": "Ana", "team": "", "photo": "", "stats": [
        {"label": "K", "val": "12", "pct": 0, "color": "red"},
        {"label": "", "val": "9"},
        {"label": "W", "val": "3", "pct": 150, "color": "ff007f"},
        {"label": "L", "pct": -20},
        {"label": "A"}, {"label": "B"}, {"label": "C"}]})");
    // No photo area and no team, but the band for the name.
    EXPECT_FALSE(manager->overlay().img_pitcher);
    EXPECT_FALSE(manager->overlay().txt_pitcher_equipo);
    EXPECT_EQ(parts("name_band").size(), 1u);
    EXPECT_TRUE(console.empty());
    // Six labelled rows; the unlabelled one takes no place; the fifth stands on the card's foot.
    const auto tracks = parts("stat_track");
    ASSERT_EQ(tracks.size(), 6u);
    EXPECT_NEAR(tracks[1]->y(), -0.13f, 1e-6f);
    EXPECT_NEAR(tracks[4]->y(), -0.25f, 1e-6f);
    // pct 0 and a negative pct draw no fill; 150 runs past the track; "ff007f" is FF007F; the
    // unlabelled default rows are half full and cyan.
    const auto fills = parts("stat_fill");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_NEAR(fills[0]->scale().x, 0.21f, 1e-6f);
    EXPECT_NEAR(fills[0]->x() + fills[0]->scale().x / 2, 0.15f, 1e-6f);
    expect_color(fills[0]->color(), c255(255, 0, 127));
    EXPECT_NEAR(fills[1]->scale().x, 0.07f, 1e-6f);
    expect_color(fills[1]->color(), c255(0, 255, 255));
}

TEST_F(PitcherCardTest, NoNameAndNoTeamNoBand) {
    render_with_profile(R"({"name": "  ", "team": "", "photo": "", "stats": []})");
    EXPECT_TRUE(parts("name_band").empty());
    EXPECT_TRUE(titles().empty());
}

// The name and the team share the band: each at its usual size (0.9 and 0.7) while both fit;
// otherwise each takes the room the other leaves, the name keeping the larger share when both give
// way, and a text too long for its room is drawn smaller, never below a size that still reads, and
// what does not fit then is cut at a whole character with "…". The two never run into each other
// and stay within the band's text edges (x = -0.12 to 0.12).
TEST_F(PitcherCardTest, TheNameAndTheTeamShareTheBandAndBothShow) {
    std::string very_long;
    while (very_long.size() < 200000) very_long += "JOSE PEREZ ";
    struct Case {
        std::string name;
        std::string team;
        bool name_cut;
        bool team_cut;
    };
    const Case cases[] = {
        {"JOSE PEREZ", "ZORZALES", false, false},  // both fit at their usual sizes
        {"DARIO QUELLEN", "ZORZALES", false, false},
        {"MARÍA FERNÁNDEZ", "ZORZALES", false, false},               // a little smaller, whole
        {"MARÍA FERNANDA DE LOS ÁNGELES", "ZORZALES", true, false},  // 29 characters
        {"MARÍA FERNANDA DE LOS ÁNGELES RÍOS", "", true, false},
        {"ÁÉÍÓÚÑÜÁÉÍÓÚÑÜÁÉÍÓÚÑÜÁÉÍÓÚÑÜÁÉ", "Z", true, false},  // two bytes each: cut between characters
        {"JOSE PEREZ", "ATLÉTICOS DE SANTO DOMINGO", false, true},
        {"JOSE", "ATLÉTICOS DE SANTO DOMINGO", false, true},  // the team has most of the band
        {"ANA", "ATLÉTICOS DE SANTO DOMINGO", false, true},
        {"MARÍA FERNANDA DE LOS ÁNGELES RÍOS", "LOS GIGANTES", true, false},  // a team within its half
        {"MARÍA FERNANDA DE LOS ÁNGELES RÍOS", "ATLÉTICOS DE SANTO DOMINGO", true, true},
        {"", "ATLÉTICOS DE SANTO DOMINGO DE GUZMÁN", false, true},  // the team alone has the whole band
        {very_long, "ZORZALES", true, false},                       // 200,000 characters
    };
    constexpr float FLOOR = 0.55f;
    constexpr float NAME_SCALE = 0.9f, TEAM_SCALE = 0.7f, GAP = 0.01f, EDGE = 0.12f;
    // A text shown as it is, or as a start of it cut at a whole character with "…" at the floor.
    const auto expect_shown = [&](const engine::Text& t, const std::string& full, bool cut, float usual) {
        const std::string shown = t.text();
        const float scale = t.scale().x;
        EXPECT_GE(scale, FLOOR);
        EXPECT_LE(scale, usual);
        if (!cut) {
            EXPECT_EQ(shown, full);
            return;
        }
        ASSERT_TRUE(shown.ends_with("…")) << shown;
        const std::string kept = shown.substr(0, shown.size() - std::string_view("…").size());
        EXPECT_FALSE(kept.empty());
        EXPECT_TRUE(full.starts_with(kept)) << shown;
        EXPECT_NE(static_cast<unsigned char>(full[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
        EXPECT_FLOAT_EQ(scale, FLOOR);
    };
    // A text that gives way takes all of `room`: drawn smaller, it fills it; cut, the next longer
    // start (past the blanks that a cut drops, to the end of a character) with "…" would not fit.
    const auto expect_fills = [&](const engine::Text& t, const std::string& full, float room) {
        const std::string shown = t.text();
        if (!shown.ends_with("…")) {
            EXPECT_NEAR(t.width() * t.scale().x, room, 1e-5f) << shown;
            return;
        }
        const std::size_t kept = shown.size() - std::string_view("…").size();
        std::size_t end = kept;
        do ++end;
        while (end < full.size() && ((static_cast<unsigned char>(full[end]) & 0xC0) == 0x80 ||
                                     sin_blancos(std::string_view(full).substr(0, end)).size() == kept));
        const std::string longer = std::string(sin_blancos(std::string_view(full).substr(0, end))) + "…";
        EXPECT_GT(engine::text_width(longer) * FLOOR, room) << shown << " could be " << longer;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40) + " / " + c.team);
        render_with_profile(Json{{"name", c.name}, {"team", c.team}, {"photo", ""}}.dump().c_str());
        const auto& name = manager->overlay().txt_pitcher_nombre;
        const auto& team = manager->overlay().txt_pitcher_equipo;
        ASSERT_EQ(static_cast<bool>(name), !c.name.empty());
        ASSERT_EQ(static_cast<bool>(team), !c.team.empty());
        float right = -EDGE;  // the name's right edge: drawn from its left edge at -0.12
        if (name) {
            expect_shown(*name, c.name, c.name_cut, NAME_SCALE);
            right = name->x() + name->width() * name->scale().x;
        }
        float left = EDGE;  // the team's left edge: drawn from its right edge at 0.12
        if (team) {
            expect_shown(*team, c.team, c.team_cut, TEAM_SCALE);
            left = team->x() - team->width() * team->scale().x;
        }
        EXPECT_GE(left, -EDGE - 1e-5f);
        EXPECT_LE(right, EDGE + 1e-5f);
        if (name && team) {
            EXPECT_LE(right + GAP, left + 1e-5f);
            // Both keep their usual sizes where they fit so, and a text that needs no more than half
            // the room keeps its own.
            const float name_needs = engine::text_width(c.name) * NAME_SCALE;
            const float team_needs = engine::text_width(c.team) * TEAM_SCALE;
            const float half = (2 * EDGE - GAP) / 2;
            const bool both_fit = name_needs + team_needs <= 2 * half;
            if (both_fit || name_needs <= half) {
                EXPECT_EQ(name->scale().x, NAME_SCALE);
            }
            if (both_fit || team_needs <= half) {
                EXPECT_EQ(team->scale().x, TEAM_SCALE);
            }
            // Both have had to give way: the name keeps the larger share.
            if (team->scale().x < TEAM_SCALE && name->scale().x < NAME_SCALE) {
                EXPECT_GE(right + EDGE, EDGE - left);
            }
        }
        // The name has what the team leaves; so has the team beside a whole name (beside a cut
        // one, it has the share it gave way to).
        if (name && name->scale().x < NAME_SCALE)
            expect_fills(*name, c.name, (team ? left - GAP : EDGE) + EDGE);
        if (team && team->scale().x < TEAM_SCALE && !c.name_cut)
            expect_fills(*team, c.team, EDGE - (name ? right + GAP : -EDGE));
    }
}

// A picture whose top row is red and bottom row blue, in a format the image reader takes whatever
// the file is called.
void write_picture(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n1 2\n255\n" << '\xff' << '\0' << '\0' << '\0' << '\0' << '\xff';
}

TEST_F(PitcherCardTest, ThePhotoShowsUprightAndAnUnreadableOrOversizedOneIsGreyWithItsLine) {
    const auto photo = folder.path() / "ana.png";
    write_picture(photo);
    render_with_profile((R"({"name": "Ana", "photo": ")" + photo.string() + R"("})").c_str());
    const auto texture = manager->overlay().img_pitcher->texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->texel(0, 1)[0], 255);  // the picture's top row at the area's top edge
    EXPECT_EQ(texture->texel(0, 0)[2], 255);
    EXPECT_EQ(manager->overlay().img_pitcher->color(), engine::color::white);
    // The next rebuild reuses the unchanged picture.
    manager->set_tema(manager->tema_actual());
    EXPECT_EQ(manager->overlay().img_pitcher->texture(), texture);

    const auto broken = folder.path() / "rota.png";
    folder.write("rota.png", "not a picture");
    console.clear();
    render_with_profile((R"({"photo": ")" + broken.string() + R"("})").c_str());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("Error cargando foto pitcher: ", 0), 0u) << console[0];
    EXPECT_EQ(manager->overlay().img_pitcher->color(), engine::color::gray);
    EXPECT_FALSE(manager->overlay().img_pitcher->texture());

    // A picture larger than a texture holds is refused from its header, which is all the file has.
    const auto huge = folder.path() / "enorme.png";
    folder.write("enorme.png", "P6\n30000 8193\n255\n");
    console.clear();
    render_with_profile((R"({"photo": ")" + huge.string() + R"("})").c_str());
    EXPECT_EQ(console,
              std::vector<std::string>{"Error cargando foto pitcher: Imagen demasiado grande: " +
                                       huge.string() + " (30000 x 8193 píxeles, máximo 8192 por lado)"});
    EXPECT_EQ(manager->overlay().img_pitcher->color(), engine::color::gray);
    EXPECT_FALSE(manager->overlay().img_pitcher->texture());

    // So is a small one whose decoding asks for far more than its size needs: a TIFF of 16 x 16 in
    // a tile of 16384 x 16368, cut off at the memory a picture of 16 x 16 may take.
    const auto tile = folder.path() / "azulejo.tif";
    folder.write("azulejo.tif", test_support::tiff_of_tiles(16, 16, 16384, 16368));
    console.clear();
    render_with_profile((R"({"photo": ")" + tile.string() + R"("})").c_str());
    EXPECT_EQ(console,
              std::vector<std::string>{"Error cargando foto pitcher: Imagen demasiado costosa de leer: " +
                                       tile.string() + " (16 x 16 píxeles, más de 64 MB de memoria)"});
    EXPECT_EQ(manager->overlay().img_pitcher->color(), engine::color::gray);
    EXPECT_FALSE(manager->overlay().img_pitcher->texture());
}

TEST_F(PitcherCardTest, TheGearOpensTheEditorOnTheRecordShownAndHidesWithThePanelsButtons) {
    std::vector<std::string> opened;
    engine::Color panel_colour{};
    const auto hook = [&] {
        AbridoresVentanas abridores;
        abridores._abrir_editor_pitcher = [&](Json& profile, engine::Color panel, engine::Color,
                                              engine::Color) {
            opened.push_back(profile.value("name", "?"));
            panel_colour = panel;
            profile["name"] = "EDITADO";
        };
        manager->set_abridores(std::move(abridores));
    };
    make_and_render();
    hook();
    Entity& gear = *parts("pitcher_gear").at(0);
    EXPECT_EQ(card().extra_controls.size(), 1u);
    click_at(centre_of(gear));
    // The built-in record of this build; the editor's changes are stored only when it saves them.
    EXPECT_EQ(opened, std::vector<std::string>{"DARIO QUELLEN"});
    EXPECT_EQ(panel_colour, rgb(0x1E1E22, 230));  // "Dark Glass", the card's theme
    EXPECT_EQ(manager->configuracion().perfil_pitcher(), std::nullopt);

    render_with_profile(R"({"name": "Ana"})");
    hook();
    click_at(centre_of(*parts("pitcher_gear").at(0)));
    EXPECT_EQ(opened.back(), "Ana");  // the stored record
    EXPECT_EQ(manager->configuracion().perfil_pitcher()->name(), "Ana");

    card().set_controls_visible(false);
    EXPECT_FALSE(parts("pitcher_gear").at(0)->enabled());
}

}  // namespace
}  // namespace quorvex::interface
