// The calibration file config_quorvex.json: reading, writing and the corridor swap.
// One JSON object of 19 keys in a fixed order, four-space indentation, ASCII with \u escapes, no
// line break after the closing brace. Reading is quiet: what cannot be used keeps its value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "quorvex/tracker/atomic_file.hpp"
#include "quorvex/tracker/real_time_tracker.hpp"
#include "support.hpp"

namespace quorvex::tracker {

namespace {

using Json = nlohmann::ordered_json;

constexpr int JSON_INDENT = 4;
constexpr double SZ_HEIGHT_PER_WIDTH = 1.2;  // the strike zone is 1.2 times taller than wide

using IntField = std::atomic<int> RealTimeTracker::*;
using BoolField = std::atomic<bool> RealTimeTracker::*;
using IndexField = SharedCameraIndex RealTimeTracker::*;
using Field = std::variant<IntField, BoolField, IndexField>;

struct Key {
    const char* name;
    Field field;
};

// The file's keys, in the order they are written.
const Key CONFIG_KEYS[] = {
    {"home_x", &RealTimeTracker::home_x},
    {"home_y", &RealTimeTracker::home_y},
    {"sz_width", &RealTimeTracker::sz_width},
    {"sz_height", &RealTimeTracker::sz_height},
    {"pitcher_x", &RealTimeTracker::pitcher_x},
    {"pitcher_y", &RealTimeTracker::pitcher_y},
    {"pitcher_width", &RealTimeTracker::pitcher_width},
    {"windup_x", &RealTimeTracker::windup_x},
    {"windup_y", &RealTimeTracker::windup_y},
    {"windup_w", &RealTimeTracker::windup_w},
    {"windup_h", &RealTimeTracker::windup_h},
    {"is_reversed", &RealTimeTracker::is_reversed},
    {"invert_x", &RealTimeTracker::invert_x},
    {"camera_index", &RealTimeTracker::camera_index},
    {"cam_w", &RealTimeTracker::cam_w},
    {"cam_h", &RealTimeTracker::cam_h},
    {"cam_fps", &RealTimeTracker::cam_fps},
    {"flip_h", &RealTimeTracker::flip_h},
    {"flip_v", &RealTimeTracker::flip_v},
};

// A JSON whole number that fits an int, else nothing.
std::optional<int> whole_number(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

void RealTimeTracker::load_config() {
    std::ifstream in(config_file, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return;
    const Json data = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!data.is_object()) return;  // also what a parse error gives

    // A value of the wrong kind leaves that field as it was; the other keys still load.
    for (const Key& key : CONFIG_KEYS) {
        const auto found = data.find(key.name);
        if (found == data.end()) continue;
        const Json& v = *found;
        std::visit(overloaded{[&](IntField f) {
                                  if (auto n = whole_number(v)) this->*f = *n;
                              },
                              [&](BoolField f) {
                                  if (v.is_boolean()) this->*f = v.get<bool>();
                              },
                              [&](IndexField f) {
                                  if (v.is_string()) {
                                      this->*f = v.get<std::string>();
                                  } else if (auto n = whole_number(v)) {
                                      this->*f = *n;
                                  }
                              }},
                   key.field);
    }
}

void RealTimeTracker::save_config() {
    Json data = Json::object();
    for (const Key& key : CONFIG_KEYS) {
        std::visit(overloaded{[&](IntField f) { data[key.name] = (this->*f).load(); },
                              [&](BoolField f) { data[key.name] = (this->*f).load(); },
                              [&](IndexField f) {
                                  std::visit([&](const auto& v) { data[key.name] = v; }, (this->*f).get());
                              }},
                   key.field);
    }
    std::string text;
    try {
        text = data.dump(JSON_INDENT, ' ', /*ensure_ascii=*/true);
    } catch (const Json::exception&) {
        return;  // a path that is not UTF-8: not written, the previous file stays
    }
    write_file_atomically(config_file, text);  // a failure is passed over silently
}

void RealTimeTracker::invert_perspective() {
    is_reversed = !is_reversed;

    const int old_home_x = home_x, old_home_y = home_y, old_sz_width = sz_width;
    home_x = pitcher_x.load();
    pitcher_x = old_home_x;
    home_y = pitcher_y.load();
    pitcher_y = old_home_y;
    sz_width = pitcher_width.load();
    pitcher_width = old_sz_width;

    const double height = sz_width * SZ_HEIGHT_PER_WIDTH;
    sz_height = static_cast<int>(
        std::clamp<double>(height, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));

    // A quarter of the vertical distance between the ends, always towards smaller y.
    const std::int64_t mid = (static_cast<std::int64_t>(home_y) + pitcher_y) >> 1;  // floor
    windup_x = pitcher_x.load();
    const std::int64_t quarter = std::llabs(pitcher_y - mid) >> 1;
    windup_y = static_cast<int>(pitcher_y - quarter);
}

}  // namespace quorvex::tracker
