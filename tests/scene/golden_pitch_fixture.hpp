// The golden replay's fixture (tests/data/golden_pitch.json): the keys of its "calibration" object,
// named as in the calibration file, with the marks they stand for. One table, which the recorder
// (golden_pitch_record.cpp) writes and the test (golden_pitch_test.cpp) reads; besides them the
// object holds "invert_x" and "flip_v". Test code only.
#pragma once

#include <utility>

#include "quorvex/tracker/calibration.hpp"

namespace quorvex::scene::golden {

inline constexpr std::pair<const char*, int tracker::Calibration::*> MARK_KEYS[] = {
    {"home_x", &tracker::Calibration::home_x},
    {"home_y", &tracker::Calibration::home_y},
    {"sz_width", &tracker::Calibration::sz_width},
    {"sz_height", &tracker::Calibration::sz_height},
    {"pitcher_x", &tracker::Calibration::pitcher_x},
    {"pitcher_y", &tracker::Calibration::pitcher_y},
    {"pitcher_width", &tracker::Calibration::pitcher_width},
    {"windup_x", &tracker::Calibration::windup_x},
    {"windup_y", &tracker::Calibration::windup_y},
    {"windup_w", &tracker::Calibration::windup_w},
    {"windup_h", &tracker::Calibration::windup_h},
};

}  // namespace quorvex::scene::golden
