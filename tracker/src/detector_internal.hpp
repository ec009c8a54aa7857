// Internal to the detector's sources: helpers shared by detector.cpp and ort_engine.cpp.
#pragma once

#include <filesystem>

namespace quorvex::tracker {

// Throws ModelLoadError when `path` is missing or is not a regular file.
void check_model_file(const std::filesystem::path& path);

}  // namespace quorvex::tracker
