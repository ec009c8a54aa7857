// ui_config.json: the exact bytes written, what a missing, broken or oddly shaped file gives, and the
// typed reads of its keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "interface_fixture.hpp"
#include "quorvex/interface/ui_config.hpp"

namespace quorvex::interface {
namespace {

using testing::TempFolder;

// Loads a hand-written file, adds a key and saves it, then checks the exact bytes on disk and that
// reading them back gives the same table.
TEST(UiConfigFile, RoundTripKeepsKeyOrderAndWritesTheExactForm) {
    TempFolder folder;
    // Raw UTF-8, keys in no particular order, containers empty and nested, no indentation.
    folder.write(UI_CONFIG_FILE,
                 R"({"tema_campo":"Clásico","theme":"Light Pro","positions":{},"logos_barda":[],)"
                 R"("x":{"nested":[1,2.5,true,null,"Ártico"]}})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(config.tabla()["tema_campo"], "Clásico");
    // A key added after loading is placed after all the keys that were read.
    config.tabla()["hora_sol"] = 7.5;  // a key added later goes at the end
    ASSERT_TRUE(config.guardar());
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
    // A fresh load of the written file must equal the edited table, so the escaping round-trips.
    ConfigUi again(folder.path() / UI_CONFIG_FILE, null_console(), {});
    EXPECT_EQ(again.tabla(), config.tabla());
    // A file that loaded cleanly is never moved aside.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ui_config.json.bad"));
}

// What loading gives for every kind of file, and what the first write keeps of a broken one.
TEST(UiConfigFile, MissingBrokenAndForeignFilesGiveTheDefaultsAndAreKeptBesideThemselves) {
    // Each case names a file state, the console lines expected while loading, and whether the
    // first save should succeed.
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file; "": a folder in its place
        int lines_at_read;
        bool written;
    };
    // Every unreadable or non-object file logs one line at load; a missing file logs none, and a
    // folder logs nothing until the first save.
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
    // The text a save produces from the default table.
    const std::string defaults =
        "{\n    \"theme\": \"Dark Glass\",\n    \"positions\": {},\n    \"scales\": {}\n}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / UI_CONFIG_FILE;
        // An empty content string puts a directory where the file should be.
        if (c.content != nullptr && *c.content == '\0')
            std::filesystem::create_directory(file);
        else if (c.content != nullptr)
            folder.write(UI_CONFIG_FILE, c.content);
        std::vector<std::string> lines;
        ConfigUi config(file, [&](std::string_view l) { lines.emplace_back(l); }, {});
        // Every case loads the default table, whatever was on disk.
        EXPECT_EQ(config.tabla(), default_ui_config());
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.lines_at_read));
        EXPECT_EQ(config.guardar(), c.written);
        // With a folder in the way, a second save also fails but adds no line, so the warning is
        // given only once.
        if (!c.written) {
            EXPECT_TRUE(std::filesystem::is_directory(file));  // left alone, and said once
            EXPECT_FALSE(config.guardar());
            EXPECT_EQ(lines.size(), 1u);
            continue;
        }
        EXPECT_EQ(folder.read(UI_CONFIG_FILE), defaults);
        // A rejected file is kept beside itself as ui_config.json.bad with its original bytes, and
        // the first console line names that copy; a missing file leaves no copy.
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
    // The parent folder does not exist, so the first save has to fail.
    const auto file = folder.path() / "no-such-folder" / UI_CONFIG_FILE;
    ConfigUi config(file, null_console(), {});
    config.tabla()["theme"] = "Light Pro";
    EXPECT_FALSE(config.guardar());
    EXPECT_FALSE(std::filesystem::exists(file));
    // Once the folder exists, the same object saves again and the table still holds the edit made
    // before the failure.
    std::filesystem::create_directory(file.parent_path());
    EXPECT_TRUE(config.guardar());
    EXPECT_NE(folder.read("no-such-folder/ui_config.json").find("Light Pro"), std::string::npos);
}

// A key of another JSON form counts as absent for that key.
TEST(UiConfigKeys, ValuesOfTheWrongFormCountAsAbsent) {
    // Each key holds a value of a form its reader does not accept: a number for a text, a text for
    // a number, an array or object where the other is expected.
    const Json config = Json::parse(R"({"theme": 3, "hora_sol": "noon", "custom_ui_layout": "Vertical",
        "video_settings": {"fullscreen": "yes", "niebla": 0.02, "resolucion": 1600},
        "positions": [1, 2], "logos_barda": {"a": 1}})");
    // A number under a text key gives back the fallback.
    EXPECT_EQ(texto_de(config, "theme", "Zelmo Zen"), "Zelmo Zen");
    EXPECT_EQ(numero_de(config, "hora_sol", 12.0), 12.0);
    EXPECT_EQ(texto_de(config, "custom_ui_layout", "Horizontal"), "Vertical");
    EXPECT_EQ(valor_de(config, "positions", CLAVES_UI), nullptr);
    EXPECT_EQ(valor_de(config, "logos_barda", CLAVES_UI), nullptr);
    const Json& video = *valor_de(config, "video_settings", CLAVES_UI);
    // The string "yes" is not a boolean, so the fallback false is returned.
    EXPECT_FALSE(booleano_de(video, "fullscreen", false));
    EXPECT_DOUBLE_EQ(numero_de(video, "niebla", 0.008), 0.02);
    // resolucion holds a number, which is not the form CLAVES_VIDEO lists for it, so the lookup
    // gives null.
    EXPECT_EQ(valor_de(video, "resolucion", CLAVES_VIDEO), nullptr);
    EXPECT_FALSE(tiene_forma(Json(true), Forma::numero));  // true is no number
    // A key missing from the key list is a programming error and throws, rather than counting as
    // absent.
    EXPECT_THROW(valor_de(config, "no_such_key", CLAVES_UI), std::logic_error);
    // Reads of something that is no object at all.
    EXPECT_EQ(texto_de(Json::array(), "theme", "x"), "x");
}

TEST(UiConfigKeys, TablaDeMakesAnObjectInPlaceOfAnythingElse) {
    TempFolder folder;
    folder.write(UI_CONFIG_FILE, R"({"positions": 5, "theme": "Light Pro"})");
    ConfigUi config(folder.path() / UI_CONFIG_FILE, null_console(), {});
    // The non-object 5 is replaced by an object at the same place, so positions stays the first
    // key.
    config.tabla_de("positions")["left_panel"] = Json::array({0.1, 0.2});
    config.tabla_de("scales")["left_panel"] = 1.1;  // absent: added at the end
    // dump() gives compact output, which shows the key order: positions, theme, then the appended
    // scales.
    EXPECT_EQ(config.tabla().dump(),
              R"({"positions":{"left_panel":[0.1,0.2]},"theme":"Light Pro","scales":{"left_panel":1.1}})");
}

}  // namespace
}  // namespace quorvex::interface
