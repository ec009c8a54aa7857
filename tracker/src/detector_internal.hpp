// Internal to the detector's sources: helpers shared by detector.cpp and ort_engine.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "quorvex/tracker/detector.hpp"

namespace quorvex::tracker {

// Throws ModelLoadError when `path` is missing, is not a regular file or is empty.
void check_model_file(const std::filesystem::path& path);

// A tensor of the model: its element type (ONNX's numbering: 1 is 32-bit float) and shape, free
// dimensions as -1.
struct TensorLayout {
    int elem_type = 0;
    std::vector<std::int64_t> dims;
};
// The model's first input (that is not an initializer) and first output.
struct ModelLayout {
    bool has_input = false, has_output = false;
    TensorLayout input, output;
};

// The layout that an ONNX file declares. Throws ModelLoadError when the file is no ONNX model.
ModelLayout read_onnx_layout(const std::filesystem::path& path);

// Throws ModelLoadError, naming what does not fit, unless the input takes the detector's blob
// (float, [1, 3, 640, 640], free dimensions allowed) and the output has the layout it reads
// (float, [1, 4 + C, N], C >= 1, free dimensions allowed).
void check_model_layout(const std::filesystem::path& path, const ModelLayout& layout);

// Whether a layout that check_model_layout accepts leaves the input height free.
inline bool layout_height_free(const ModelLayout& layout) {
    return layout.input.dims.size() == 4 && layout.input.dims[2] < 0;
}

}  // namespace quorvex::tracker
