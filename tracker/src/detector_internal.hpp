// Internal to the detector's sources: helpers shared by detector.cpp and ort_engine.cpp.
#pragma once

#include <filesystem>
#include <string_view>

#include "quorvex/tracker/detector.hpp"

namespace quorvex::tracker {

// Throws ModelLoadError when `path` is missing or is not a regular file.
void check_model_file(const std::filesystem::path& path);

// Hands one record of ONNX Runtime's log to the sink of set_ort_log_sink (any thread).
void forward_ort_log(OrtLogSeverity severity, std::string_view category, std::string_view message);

}  // namespace quorvex::tracker
