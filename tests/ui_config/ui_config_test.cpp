// ui_config.json: the exact bytes written, what a missing, broken or oddly shaped file gives, the
// typed reads of its keys and records, and the entry module's early read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorvex/ui_config/ui_config.hpp"
#include "temp_dir.hpp"

namespace quorvex::ui_config {
namespace {

// A fresh folder with its files written and read whole.
struct TempFolder : test_support::TempDir {
    void write(const std::filesystem::path& name, std::string_view text) const {
        std::ofstream(path() / name, std::ios::binary) << text;
    }
    std::string read(const std::filesystem::path& name) const {
        std::ifstream in(path() / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(UiConfigFile, RoundTripKeepsKeyOrderAndWritesTheExactForm) {
    TempFolder folder;
    // Raw UTF-8, keys in no particular order, containers empty and nested, no indentation.
    folder.write(UI_CONFIG_FILE,
                 R"({"tema_campo":"Clásico","theme":"Light Pro","positions":{},"logos_barda":[],)"
                 R"("x":{"nested":[1,2.5,true,null,"Ártico"]}})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(config.tema_campo(), "Clásico");
    ASSERT_TRUE(config.set_hora_sol(7.5));  // a key added later goes at the end
    EXPECT_EQ(folder.read(UI_CONFIG_FILE),
              "{\n"
              "    \"tema_campo\": \"Cl\\u00e1sico\",\n"
              "    \"theme\": \"Light Pro\",\n"
              "    \"positions\": {},\n"
              "    \"logos_barda\": [],\n"
              "    \"x\": {\n"
              "        \"nested\": [\n"
              "            1,\n"
              "            2.5,\n"
              "            true,\n"
              "            null,\n"
              "            \"\\u00c1rtico\"\n"
              "        ]\n"
              "    },\n"
              "    \"hora_sol\": 7.5\n"
              "}");
    ConfigUi again(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(again.tabla(), config.tabla());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ui_config.json.bad"));
}

// What loading gives for every kind of file, and what the first write keeps of a broken one.
TEST(UiConfigFile, MissingBrokenAndForeignFilesGiveTheDefaultsAndAreKeptBesideThemselves) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file; "": a folder in its place
        int lines_at_read;
        bool written;
    };
    const Case cases[] = {
        {"missing", nullptr, 0, true},
        {"not JSON", "{\"theme\": \"Light Pro\",", 1, true},
        {"empty", " ", 1, true},
        {"an array", "[1, 2]", 1, true},
        {"a text", "\"Light Pro\"", 1, true},
        {"too deep",
         "{\"a\": "
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
         "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
         1, true},
        {"a folder", "", 0, false},
    };
    const std::string defaults =
        "{\n    \"theme\": \"Dark Glass\",\n    \"positions\": {},\n    \"scales\": {}\n}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / UI_CONFIG_FILE;
        if (c.content != nullptr && *c.content == '\0')
            std::filesystem::create_directory(file);
        else if (c.content != nullptr)
            folder.write(UI_CONFIG_FILE, c.content);
        std::vector<std::string> lines;
        ConfigUi config(file, [&](std::string_view l) { lines.emplace_back(l); }, {});
        EXPECT_EQ(config.tabla(), default_ui_config());
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.lines_at_read));
        EXPECT_EQ(config.set_tema("Dark Glass"), c.written);  // the default table, written
        if (!c.written) {
            EXPECT_TRUE(std::filesystem::is_directory(file));  // left alone, and said once
            EXPECT_FALSE(config.set_tema("Dark Glass"));
            EXPECT_EQ(lines.size(), 1u);
            continue;
        }
        EXPECT_EQ(folder.read(UI_CONFIG_FILE), defaults);
        if (c.lines_at_read > 0) {
            EXPECT_EQ(folder.read("ui_config.json.bad"), c.content);  // what the operator had
            EXPECT_NE(lines.at(0).find("ui_config.json.bad"), std::string::npos) << lines.at(0);
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "ui_config.json.bad"));
        }
    }
}

TEST(UiConfigFile, AFailedWriteLeavesTheTableForTheNextWrite) {
    TempFolder folder;
    const auto file = folder.path() / "no-such-folder" / UI_CONFIG_FILE;
    ConfigUi config(file, null_console(), {});
    EXPECT_FALSE(config.set_tema("Light Pro"));
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::create_directory(file.parent_path());
    EXPECT_TRUE(config.set_hora_sol(9.0));
    EXPECT_NE(folder.read("no-such-folder/ui_config.json").find("Light Pro"), std::string::npos);
}

// A key of another JSON form counts as absent for that key, for every typed read of the file.
TEST(UiConfigKeys, ValuesOfTheWrongFormCountAsAbsent) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE, R"({"theme": 3, "hora_sol": "noon", "custom_ui_layout": 4, "tema_campo": [],
        "video_settings": {"fullscreen": "yes", "niebla": "densa", "resolucion": 1600, "limite_fps": 1},
        "positions": [1, 2], "scales": {"a": "big"}, "pinned": {"a": 1}, "logos_barda": {"a": 1},
        "logo_barda": 7, "custom_ui_theme": "azul", "custom_field_theme": [1], "pitcher_profile": []})");
    const ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(config.tema("Zelmo Zen"), "Zelmo Zen");
    EXPECT_EQ(config.hora_sol(), std::nullopt);
    EXPECT_EQ(config.diseno_personalizado(), "Horizontal");
    EXPECT_EQ(config.tema_campo(), std::nullopt);
    EXPECT_EQ(config.lugar("a"), std::nullopt);
    EXPECT_EQ(config.escala("a"), std::nullopt);
    EXPECT_FALSE(config.fijado("a"));
    EXPECT_EQ(config.colores_ui_personalizados(), std::nullopt);
    EXPECT_EQ(config.colores_campo_personalizados(), std::nullopt);
    EXPECT_EQ(config.perfil_pitcher(), std::nullopt);
    ASSERT_EQ(config.logos_de_barda().size(), 1u);  // neither key usable: the default for all five
    EXPECT_EQ(config.logos_de_barda()[0].ruta, LOGO_BARDA_DEFAULT);
    EXPECT_EQ(config.logos_de_barda()[0].slot, std::nullopt);
    const VideoSettings video = config.video();
    EXPECT_FALSE(video.fullscreen());
    EXPECT_EQ(video.niebla(), std::nullopt);
    EXPECT_EQ(video.resolucion(), std::nullopt);
    EXPECT_EQ(video.limite_fps(), std::nullopt);
    EXPECT_EQ(video.resolucion_mostrada(), "1600");        // the window shows what is stored, as text
    EXPECT_FALSE(tiene_forma(Json(true), Forma::numero));  // true is no number
}

// What a settings window shows of a stored value.
TEST(UiConfigKeys, StoredValuesAsEntryTexts) {
    EXPECT_EQ(json_text(85), "85");
    EXPECT_EQ(json_text(85.0), "85.0");
    EXPECT_EQ(json_text("2.15"), "2.15");
    EXPECT_EQ(json_text(nullptr), "");
    EXPECT_EQ(json_text(true), "true");
    EXPECT_EQ(json_text(Json::array({1, 2})), "[1,2]");
}

TEST(UiConfigVideo, ResolutionTexts) {
    EXPECT_EQ(parse_resolucion("1600x900"), (WindowSize{1600, 900}));
    EXPECT_EQ(parse_resolucion("2560x1440"), (WindowSize{2560, 1440}));
    EXPECT_EQ(parse_resolucion(" 800 x 600 "), (WindowSize{800, 600}));
    for (const char* bad : {"1600*900", "1600X900", "grande", "1600x", "x900", "1600x900x2", "16.5x9", ""}) {
        EXPECT_FALSE(parse_resolucion(bad)) << bad;
        EXPECT_FALSE(da_dos_enteros(bad)) << bad;
    }
    for (const char* bad : {"1600-900", "1600 por 900", "+-1x2", "1x--2", "1 6x9"})
        EXPECT_FALSE(da_dos_enteros(bad)) << bad;
    // Whole numbers all the same, though no window takes them.
    for (const char* whole : {"0x0", "-800x600", " +1 x 2 ", "99999999999x9"})
        EXPECT_TRUE(da_dos_enteros(whole)) << whole;
    EXPECT_FALSE(parse_resolucion("99999999999x9"));
}

TEST(UiConfigVideo, ShadowMapSizeOfALabel) {
    EXPECT_EQ(shadow_map_size(Json("Ultra (8192)")), 8192);
    EXPECT_EQ(shadow_map_size(Json("Extrema (16384)")), 16384);
    EXPECT_EQ(shadow_map_size(Json("Media (2048)")), 2048);
    EXPECT_EQ(shadow_map_size(Json("x (a1) (512)")), 512);  // the first pair holding only digits
    EXPECT_EQ(shadow_map_size(Json("Alta")), 2048);
    EXPECT_EQ(shadow_map_size(Json("()")), 2048);
    EXPECT_EQ(shadow_map_size(Json(4096)), 2048);  // not a text
}

// The `video_settings` readings that the program applies, value by value.
TEST(UiConfigVideo, TheRecordReadsAsTheProgramAppliesIt) {
    struct Case {
        const char* record;
        std::optional<double> niebla;
        int shadow_map;
    };
    const Case cases[] = {
        {R"({})", std::nullopt, 4096},  // an absent label is "Alta (4096)"
        {R"j({"niebla": 0.008, "res_sombras": "Ultra (8192)"})j", 0.008, 8192},
        {R"j({"niebla": 1e9, "res_sombras": "Sin paréntesis"})j", 0.03, 2048},  // the most fog there is
        {R"j({"niebla": 0.031, "res_sombras": 4096})j", 0.03, 2048},            // a label that is no text
        {R"j({"niebla": -1, "res_sombras": "(abc) Media (2048)"})j", 0.0, 2048},
        {R"j({"niebla": 0, "res_sombras": "Extrema (16384)"})j", 0.0, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const VideoSettings video(Json::parse(c.record));
        EXPECT_EQ(video.niebla(), c.niebla);
        EXPECT_EQ(video.tamano_sombras(), c.shadow_map);
    }
    EXPECT_EQ(VideoSettings(Json(5)).niebla(), std::nullopt);  // a record that is no table
}

// "Aplicar" of the video window: all seven keys, an existing record's order kept and its other
// keys left.
TEST(UiConfigVideo, AStoredChoiceWritesAllSevenKeys) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE, R"({"video_settings": {"niebla": 0.02, "otra": 1}})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    ASSERT_TRUE(config.set_video({.fullscreen = true, .resolucion = "1600x900", .niebla = 0.012}));
    EXPECT_EQ(config.tabla()["video_settings"].dump(),
              R"({"niebla":0.012,"otra":1,"fullscreen":true,"resolucion":"1600x900","sombras":false,)"
              R"j("antialiasing":"2x","limite_fps":false,"res_sombras":"Alta (4096)"})j");
}

// Places and scales are stored to three decimals; a place far off the window reads as within
// LUGAR_LEJANO.
TEST(UiConfigPanels, PlacesScalesAndPinsRoundTrip) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE, R"({"positions": 5, "theme": "Light Pro"})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    config.anadir_tablas_de_paneles();  // a table of another form is replaced by an empty one
    EXPECT_EQ(config.tabla().dump(), R"({"positions":{},"theme":"Light Pro","scales":{},"pinned":{}})");
    ASSERT_TRUE(config.set_lugar("left_panel", {0.12345, -1e9}));
    ASSERT_TRUE(config.set_escala("left_panel", 1.23456));
    ASSERT_TRUE(config.set_fijado("left_panel", true));
    const ConfigUi again(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(again.lugar("left_panel"), (Lugar{0.123, -LUGAR_LEJANO}));
    EXPECT_EQ(again.escala("left_panel"), 1.235);
    EXPECT_TRUE(again.fijado("left_panel"));
    EXPECT_EQ(again.lugar("right_panel"), std::nullopt);
}

// A configuration read from `text` in a folder of its own.
ConfigUi leida(const TempFolder& folder, std::string_view text) {
    folder.write(UI_CONFIG_FILE, text);
    return ConfigUi(folder.path() / UI_CONFIG_FILE, null_console(), {});
}

// "path@slot" for each application, "path@all" for one image in all five slots.
std::string applied(const char* config) {
    TempFolder folder;
    std::string out;
    for (const LogoBarda& l : leida(folder, config).logos_de_barda()) {
        if (!out.empty()) out += ", ";
        out += l.ruta + "@" + (l.slot ? std::to_string(*l.slot) : "all");
    }
    return out;
}

TEST(UiConfigLogos, FenceLogosIntoTheFiveSlots) {
    struct Case {
        const char* name;
        const char* config;
        const char* want;
    };
    const Case cases[] = {
        {"nothing stored: the default in all five", R"({})", "logo ulvo.png@all"},
        {"logo_barda in all five", R"({"logo_barda": "club.png"})", "club.png@all"},
        {"logos_barda wins over logo_barda",
         R"({"logo_barda": "club.png", "logos_barda": ["a", "b", "c", "d", "e"]})",
         "a@0, b@1, c@2, d@3, e@4"},
        {"a shorter list leaves the other slots alone", R"({"logos_barda": ["a", "b"]})", "a@0, b@1"},
        {"entries past the fifth are passed over", R"({"logos_barda": ["a", "b", "c", "d", "e", "f", "g"]})",
         "a@0, b@1, c@2, d@3, e@4"},
        {"an entry that is not a text keeps its slot", R"({"logos_barda": ["a", 3, null, "d", "e"]})",
         "a@0, d@3, e@4"},
        {"an empty list changes no slot", R"({"logos_barda": []})", ""},
        {"a logos_barda that is not a list counts as absent",
         R"({"logos_barda": "x.png", "logo_barda": "club.png"})", "club.png@all"},
        {"a logo_barda that is not a text gives the default", R"({"logo_barda": 5})", "logo ulvo.png@all"},
    };
    for (const Case& c : cases) EXPECT_EQ(applied(c.config), c.want) << c.name;
}

TEST(UiConfigThemes, StoredFieldThemeAndCustomFieldColours) {
    TempFolder folder;
    EXPECT_EQ(leida(folder, R"({})").tema_campo(), std::nullopt);
    EXPECT_EQ(leida(folder, R"({"tema_campo": "Synthwave"})").tema_campo(), "Synthwave");
    EXPECT_EQ(leida(folder, R"({"tema_campo": 3})").tema_campo(), std::nullopt);
    const auto colores =
        leida(folder, R"({"custom_field_theme": {"pasto": "#112233", "cielo": 7, "barda": "#445566"}})")
            .colores_campo_personalizados();
    ASSERT_TRUE(colores.has_value());
    EXPECT_EQ(textos_de(*colores),
              (std::map<std::string, std::string>{{"barda", "#445566"}, {"pasto", "#112233"}}));
    EXPECT_EQ(leida(folder, R"({"custom_field_theme": ["#112233"]})").colores_campo_personalizados(),
              std::nullopt);
}

// The fence logos: the menu's slots and the window's list, from the same stored keys.
TEST(UiConfigLogos, TheMenuAndTheWindowReadTheStoredLogos) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE, R"({"logo_barda": "uno.png", "logos_barda": ["a.png", 3, "c.png"]})");
    const ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    const std::vector<LogoBarda> logos = config.logos_de_barda();
    ASSERT_EQ(logos.size(), 2u);  // entry 1 is no text: slot 1 is left alone
    EXPECT_EQ(logos[0].ruta, "a.png");
    EXPECT_EQ(logos[0].slot, 0);
    EXPECT_EQ(logos[1].ruta, "c.png");
    EXPECT_EQ(logos[1].slot, 2);
    EXPECT_EQ(config.lista_de_logos().dump(), R"(["a.png","uno.png","c.png","uno.png","uno.png"])");
}

// The `pitcher_profile` record as the card reads it: the built-in profile, trimmed texts, rows
// without a label left out, and records of every shape a hand-edited file can hold.
TEST(UiConfigPitcher, TheBuiltInProfile) {
    const PitcherProfile p = PitcherProfile::incorporado();
    EXPECT_EQ(
        p.record().dump(),
        R"({"name":"DARIO QUELLEN","team":"ZORZALES","photo":"assets/pitcher_placeholder.png","stats":[)"
        R"({"label":"ERA","val":"2.15","pct":85,"color":"00FFFF"},)"
        R"({"label":"SO","val":"34","pct":60,"color":"FF007F"},)"
        R"({"label":"BB","val":"8","pct":25,"color":"FF9500"},)"
        R"({"label":"STA","val":"85%","pct":85,"color":"00FF00"}]})");
    const std::vector<StatPitcher> stats = p.stats();
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[3].val, "85%");
    EXPECT_EQ(stats[1].color, "FF007F");
}

TEST(UiConfigPitcher, TextsAreTrimmedAndUnlabelledRowsAreLeftOut) {
    const PitcherProfile p(Json::parse(R"({
        "name": "  Ana Ruiz ", "team": "   ", "photo": " fotos/ana.png\t",
        "stats": [{"label": "ERA", "val": " 2.15 ", "pct": 85, "color": " FF007F "},
                  {"label": "  ", "val": "9", "pct": 10},
                  {"label": " SO ", "val": "34", "color": "  "}]})"));
    EXPECT_EQ(p.name(), "Ana Ruiz");
    EXPECT_EQ(p.team(), "");
    EXPECT_EQ(p.photo(), "fotos/ana.png");
    const std::vector<StatPitcher> stats = p.stats();
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].val, " 2.15 ");  // the value shows exactly as stored
    EXPECT_EQ(stats[0].color, "FF007F");
    EXPECT_EQ(stats[1].label, "SO");
    EXPECT_EQ(stats[1].pct, 50.0);
    EXPECT_EQ(stats[1].color, "00FFFF");  // empty after trimming
}

TEST(UiConfigPitcher, RecordsOfAnyShapeReadWithoutFailing) {
    struct Case {
        const char* name;
        const char* json;
        const char* want_name;
        std::size_t want_rows;
    };
    const Case cases[] = {
        {"not an object", R"([1, 2])", "", 0},
        {"null", R"(null)", "", 0},
        {"numbers for texts", R"({"name": 42, "team": 1.5, "stats": [{"label": 7, "val": 2.5}]})", "42", 1},
        {"other types for texts", R"({"name": true, "team": {}, "photo": [], "stats": [{"label": null}]})",
         "", 0},
        {"stats not a list", R"({"name": "A", "stats": {"label": "ERA"}})", "A", 0},
        {"rows not objects", R"({"name": "A", "stats": ["ERA", 3, null, [], {"label": "SO"}]})", "A", 1},
        {"six rows", R"({"stats": [{"label": "A"}, {"label": "B"}, {"label": "C"}, {"label": "D"},
                                   {"label": "E"}, {"label": "F"}]})",
         "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PitcherProfile p(Json::parse(c.json));
        EXPECT_EQ(p.name(), c.want_name);
        EXPECT_EQ(p.stats().size(), c.want_rows);
    }
    const std::vector<StatPitcher> numbers =
        PitcherProfile(Json::parse(R"({"stats": [{"label": 7, "val": 2.5, "color": 123456}]})")).stats();
    EXPECT_EQ(numbers[0].label, "7");
    EXPECT_EQ(numbers[0].val, "2.5");
    EXPECT_EQ(numbers[0].color, "123456");
    for (const char* other : {"[1]", "null", "true"}) {
        const PitcherProfile p(
            Json::parse(std::string(R"({"stats": [{"label": "X", "color": )") + other + "}]}"));
        EXPECT_EQ(p.stats().at(0).color, "00FFFF") << other;
    }
}

TEST(UiConfigPitcher, Percentages) {
    struct Case {
        const char* pct;  // JSON text of the stored value
        double want;
    };
    const Case cases[] = {
        {"85", 85},      {"85.5", 85.5},  {"0", 0},        {"150", 150},
        {"-10", -10},    {"1e6", 1e6},    {"\"60\"", 60},  {"\" 60.5 \"", 60.5},
        {"\"85%\"", 50}, {"\"abc\"", 50}, {"\"\"", 50},    {"true", 50},
        {"null", 50},    {"[]", 50},      {"\"nan\"", 50}, {"\"inf\"", 50},
        {"\"+60\"", 60}, {"\"+-6\"", 50},
    };
    for (const Case& c : cases) {
        const PitcherProfile p(
            Json::parse(std::string(R"({"stats": [{"label": "X", "pct": )") + c.pct + "}]}"));
        EXPECT_EQ(p.stats().at(0).pct, c.want) << c.pct;
    }
}

// What the editor's entries show: each stored value as text, the blank row's texts where a row or
// a key is missing.
TEST(UiConfigPitcher, TheEditorsTexts) {
    const PitcherProfile p(Json::parse(R"({"name": 7, "team": true, "stats": [
        {"label": "ERA", "pct": 85.0}, "no es fila", {"val": 3, "pct": "85%", "color": null}]})"));
    EXPECT_EQ(p.name_mostrado(), "7");
    EXPECT_EQ(p.team_mostrado(), "true");
    EXPECT_EQ(p.photo_mostrado(), "");
    struct Case {
        std::size_t row;
        const char* label;
        const char* val;
        const char* pct;
        const char* color;
    };
    const Case cases[] = {
        {0, "ERA", "", "85.0", "00FFFF"},
        {1, "", "", "50", "00FFFF"},  // no object
        {2, "", "3", "85%", ""},      // a null shows empty
        {3, "", "", "50", "00FFFF"},  // beyond the stored rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const StatMostrada s = p.stat_mostrada(c.row);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.val, c.val);
        EXPECT_EQ(s.pct, c.pct);
        EXPECT_EQ(s.color, c.color);
    }
}

// The editor's save: the four keys it writes replaced where they stand (or added at the end), its
// rows in the key order label, val, pct, color, and every other key of the record kept; through
// ConfigUi the record reaches the file and reads back.
TEST(UiConfigPitcher, ASaveReplacesItsKeysAndKeepsTheOthers) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE,
                 R"({"pitcher_profile": {"numero": 21, "stats": [{"label": "ERA", "nota": "x"}],
        "name": "Viejo", "liga": {"nombre": "Norte", "anios": [2023, 2024]}}})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    ASSERT_TRUE(config.perfil_pitcher().has_value());
    PitcherProfile p = *config.perfil_pitcher();
    p.set({.name = "Ana", .team = "ZORZALES", .photo = "", .stats = {{"SO", "34", 60.0, "FF007F"}}});
    ASSERT_TRUE(config.set_perfil_pitcher(p));
    EXPECT_EQ(ConfigUi(folder.path() / UI_CONFIG_FILE, null_console(), {}).tabla()["pitcher_profile"].dump(),
              R"({"numero":21,"stats":[{"label":"SO","val":"34","pct":60.0,"color":"FF007F"}],"name":"Ana",)"
              R"("liga":{"nombre":"Norte","anios":[2023,2024]},"team":"ZORZALES","photo":""})");

    PitcherProfile from_nothing(Json("no es un registro"));
    from_nothing.set({.name = "", .team = "", .photo = "", .stats = {}});
    EXPECT_EQ(from_nothing.record().dump(), R"({"name":"","team":"","photo":"","stats":[]})");
}

// The entry module's read before the window opens: a reason for every file it cannot use.
TEST(UiConfigAntialiasing, TheEarlyReadSaysWhyItCannotUseTheFile) {
    TempFolder folder;
    const auto file = folder.path() / UI_CONFIG_FILE;
    EXPECT_THROW(leer_antialiasing(file), std::runtime_error);  // missing
    for (const char* broken :
         {"{", R"(["4x"])", R"({"video_settings": "4x"})", R"({"video_settings": {"antialiasing": 4}})"}) {
        SCOPED_TRACE(broken);
        folder.write(UI_CONFIG_FILE, broken);
        EXPECT_THROW(leer_antialiasing(file), std::runtime_error);
    }
    folder.write(UI_CONFIG_FILE, R"({"video_settings": {"antialiasing": "8x"}})");
    EXPECT_EQ(leer_antialiasing(file), "8x");
    folder.write(UI_CONFIG_FILE, R"({"video_settings": {}})");
    EXPECT_EQ(leer_antialiasing(file), "2x");
}

}  // namespace
}  // namespace quorvex::ui_config
