// The calibration file config_quorvex.json: the bytes written, reading back, files that cannot
// be used (whole or in part), failed writes, and the corridor swap.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tracker_test_support.hpp"

namespace quorvex::tracker {
namespace {

using Json = nlohmann::ordered_json;
using testing::ScriptedTracker;
using testing::TempDir;

// The exact bytes that a save of a tracker with its starting values writes: nineteen keys in this
// order, four-space indents and no final line break. The tests compare whole files with it and
// also parse it as the expected defaults.
const char* const DEFAULT_FILE = R"({
    "home_x": 640,
    "home_y": 600,
    "sz_width": 150,
    "sz_height": 180,
    "pitcher_x": 640,
    "pitcher_y": 200,
    "pitcher_width": 60,
    "windup_x": 640,
    "windup_y": 150,
    "windup_w": 60,
    "windup_h": 200,
    "is_reversed": false,
    "invert_x": false,
    "camera_index": 0,
    "cam_w": 1280,
    "cam_h": 720,
    "cam_fps": 60,
    "flip_h": false,
    "flip_v": false
})";

// Reads in binary so that the comparisons see every byte, line breaks included.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and writes exactly `bytes`, so an empty string leaves an empty file, as the "empty
// file" case needs.
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Each test gets its own temporary folder, and `config` names a file in it that nothing has
// written yet.
class CalibrationTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path config = dir / "config_quorvex.json";

    // The 19 fields of a tracker made on `config`, as its next save writes them there.
    Json loaded() {
        // Making the tracker reads `config` and the save writes back what it took, so parsing the
        // result shows the values it loaded. Each call overwrites `config`.
        ScriptedTracker made(config);
        made.tracker->save_config();
        return Json::parse(read_bytes(config));
    }
};

TEST_F(CalibrationTest, SavedFileHoldsTheNineteenKeysInOrder) {
    ScriptedTracker made(config);
    EXPECT_FALSE(std::filesystem::exists(config)) << "making a tracker writes nothing";
    made.tracker->save_config();
    // A byte comparison, so key order and formatting count as well as values.
    EXPECT_EQ(read_bytes(config), DEFAULT_FILE);
    // The folder must hold only the calibration file, with no temporary file beside it.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()), {}),
              std::vector<std::filesystem::path>{config})
        << "no temporary file left behind";
}

TEST_F(CalibrationTest, RoundTripKeepsEveryField) {
    {
        ScriptedTracker made(config);
        RealTimeTracker& t = *made.tracker;
        // Fields left out of the initializer keep their starting values.
        t.set_calibration({.home_x = 700,
                           .home_y = -5,
                           .sz_width = 10,
                           .sz_height = 12,
                           .pitcher_x = 1,
                           .pitcher_y = 2,
                           .pitcher_width = 3,
                           .windup_x = 4,
                           .windup_y = 5,
                           .windup_w = 6,
                           .windup_h = 7,
                           .is_reversed = true,
                           .invert_x = true});
        t.camera_index = std::string("vídeo/ñ.avi");
        t.cam_w = 640;
        t.cam_h = 480;
        t.cam_fps = 30;
        t.flip_h = true;
        t.flip_v = true;
        t.save_config();
    }
    const std::string bytes = read_bytes(config);
    EXPECT_NE(bytes.find(R"("camera_index": "v\u00eddeo/\u00f1.avi",)"), std::string::npos) << bytes;

    ScriptedTracker again(config);
    RealTimeTracker& t = *again.tracker;
    EXPECT_EQ(t.camera_index.get(), CameraIndex(std::string("vídeo/ñ.avi")));
    EXPECT_EQ(t.calibration().home_y, -5);
    EXPECT_TRUE(t.flip_v);
    t.save_config();
    EXPECT_EQ(read_bytes(config), bytes);
}

TEST_F(CalibrationTest, FilesThatCannotBeUsedWholeOrInPart) {
    const Json defaults = Json::parse(DEFAULT_FILE);
    struct Case {
        const char* name;
        std::string file;
        Json changes;  // the fields that differ from their starting values
    };
    // A file with some usable keys keeps the others at their starting values. A list, broken JSON
    // or an empty file gives every starting value. Each value of the wrong kind ("700" for a
    // number, 1 for a flag, 12.5 or 99999999999 for an int, null) is skipped on its own, while the
    // keys of the right kind beside it are still taken.
    const Case cases[] = {
        {"only home_x", R"({"home_x": 700})", {{"home_x", 700}}},
        {"a list", "[1, 2, 3]", Json::object()},
        {"broken JSON", R"({"home_x": 700,)", Json::object()},
        {"empty file", "", Json::object()},
        {"a device number",
         R"({"camera_index": 2, "flip_h": true})",
         {{"camera_index", 2}, {"flip_h", true}}},
        {"a video file", R"({"camera_index": "clip.avi"})", {{"camera_index", "clip.avi"}}},
        {"values of the wrong kind keep their starting values",
         R"({"home_x": "700", "home_y": 123, "flip_h": 1, "invert_x": true, "camera_index": [1],
             "cam_w": 12.5, "cam_h": 99999999999, "sz_width": null, "windup_w": false})",
         {{"home_y", 123}, {"invert_x", true}}},
        {"unknown keys are ignored", R"({"zoom": 3, "cam_fps": 30})", {{"cam_fps", 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(config, c.file);
        Json expected = defaults;
        // With ordered_json, assigning to a key that already exists keeps its place, so the
        // expected object keeps the file's key order.
        for (const auto& [key, value] : c.changes.items()) expected[key] = value;
        EXPECT_EQ(loaded(), expected);
    }
    // The last loaded() wrote a file, so it is removed to test loading with no file at all.
    std::filesystem::remove(config);
    EXPECT_EQ(loaded(), defaults) << "no file";
    std::filesystem::remove(config);
    // A folder in the file's place cannot be read. Only the values in memory are checked, since a
    // save would try to write there.
    std::filesystem::create_directory(config);
    ScriptedTracker in_a_folder(config);
    EXPECT_EQ(in_a_folder.tracker->calibration(), Calibration{}) << "a folder in the file's place";
    EXPECT_EQ(in_a_folder.tracker->cam_w, 1280);
}

TEST_F(CalibrationTest, FailedWriteLeavesThePreviousFileWhole) {
    ScriptedTracker made(config);
    RealTimeTracker& t = *made.tracker;
    t.save_config();
    t.update_calibration([](Calibration& c) { c.home_x = 701; });
    std::filesystem::path temp = config;
    temp += ".tmp";
    // The save writes `config`.tmp first, so a folder with that name makes it fail. The old file
    // stays as it was, with home_x 640 and not 701.
    std::filesystem::create_directory(temp);  // the temporary file cannot be made
    t.save_config();
    EXPECT_EQ(read_bytes(config), DEFAULT_FILE);

    std::ostringstream console;
    const auto missing = dir / "missing-folder" / "config_quorvex.json";
    // The parent folder does not exist. Two saves fail, but the warning line appears only once.
    ScriptedTracker elsewhere(missing, false, 0, &console);
    elsewhere.tracker->save_config();
    elsewhere.tracker->save_config();
    EXPECT_FALSE(std::filesystem::exists(elsewhere.tracker->config_file()));
    EXPECT_EQ(console.str(), "⚠️ No se pudo guardar " + missing.string() +
                                 " (no existe la carpeta donde va): el cambio no quedó guardado\n")
        << "said once";
}

TEST_F(CalibrationTest, InvertPerspectiveTwice) {
    ScriptedTracker made(config);
    RealTimeTracker& t = *made.tracker;
    // The values after one inversion: home_y and pitcher_y swap, sz_width and pitcher_width swap,
    // and sz_height becomes 72.
    Calibration first = Calibration{};
    first.home_y = 200;
    first.pitcher_y = 600;
    first.sz_width = 60;
    first.pitcher_width = 150;
    first.sz_height = 72;
    first.windup_y = 500;
    first.is_reversed = true;
    Calibration second = Calibration{};
    second.windup_y = 100;  // not the 150 of the start
    // A second inversion brings back every starting value except windup_y, which ends at 100
    // instead of 150.
    for (const Calibration& expected : {first, second}) {
        t.invert_perspective();
        EXPECT_EQ(t.calibration(), expected);
    }
    // Odd sums round downwards: mid = (3 + -4) // 2 = -1, windup_y = 3 - (4 // 2) = 1.
    Calibration odd;
    odd.home_y = 3;
    odd.pitcher_y = -4;
    EXPECT_EQ(perspective_inverted(odd).windup_y, 1);
}

// A hand-edited calibration file that cannot be used: the defaults, and the file kept as ".bad".
TEST(CalibrationFile, TrackerKeepsAnOperatorsBrokenCalibration) {
    TempDir dir;
    const std::filesystem::path config = dir / "config_quorvex.json";
    // The file has no closing brace, so it is not valid JSON.
    write_bytes(config, R"({"home_x": 700, "home_y": 610)");  // a hand edit that lost its brace
    std::ostringstream console;
    ScriptedTracker made(config, false, 0, &console);
    // The readable home_x of 700 is dropped too, because a file that is not valid JSON is rejected
    // whole.
    EXPECT_EQ(made.tracker->calibration(), Calibration{}) << "every starting value";
    EXPECT_EQ(console.str(),
              "⚠️ No se pudo usar " + config.string() +
                  " (no es JSON válido): se usan los valores por defecto y se conservará como " +
                  config.string() + ".bad\n");
    // The save keeps the broken file's original bytes as ".bad" and writes a new, valid object in
    // its place.
    made.tracker->save_config();
    EXPECT_EQ(read_bytes(config.string() + ".bad"), R"({"home_x": 700, "home_y": 610)");
    EXPECT_EQ(read_bytes(config).substr(0, 1), "{");
}

}  // namespace
}  // namespace quorvex::tracker
