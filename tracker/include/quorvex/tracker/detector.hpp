// Ball detector: a YOLOv8-style ONNX model run on the CPU.
//
// Owns the model's set-up (ONNX Runtime when the program is built with it, else OpenCV DNN), the
// input preparation (square canvas, blob), the reading of the output and the suppression of
// overlapping boxes. Knows nothing of the camera, the tracker's threads or the pitch state.
//
// Sections: constants - errors - Detector interface - inference engines - module functions -
// building blocks - module state (internal).
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "quorvex/tracker/pitch.hpp"

#ifndef QUORVEX_HAVE_ONNXRUNTIME
#define QUORVEX_HAVE_ONNXRUNTIME 0
#endif

namespace quorvex::tracker {

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------
inline constexpr const char* MODEL_ASSET = "assets/models/best.onnx";
inline constexpr int MODEL_INPUT_SIZE = 640;       // square input side, pixels
inline constexpr double BLOB_SCALE = 1.0 / 255.0;  // 8-bit pixel -> 0..1
inline constexpr float NMS_IOU_THRESHOLD = 0.45f;
inline constexpr float DEFAULT_CONFIDENCE = 0.15f;
inline constexpr int ORT_INTRA_OP_THREADS = 4;
inline constexpr bool HAVE_ONNXRUNTIME = QUORVEX_HAVE_ONNXRUNTIME != 0;

// ---------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------
// A model file that is missing or that the engine cannot load. what() is the console message
// (Spanish), naming the path and the reason.
class ModelLoadError : public std::runtime_error {
public:
    ModelLoadError(std::filesystem::path path, std::string reason);
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

// ---------------------------------------------------------------------------------------------
// Detector interface: what the detection thread calls
// ---------------------------------------------------------------------------------------------
class Detector {
public:
    virtual ~Detector() = default;
    // Boxes in whole pixels of `img` (an 8-bit BGR image or a region of one), best score first.
    virtual std::vector<Box> detect(const cv::Mat& img, float conf_threshold) = 0;
};

// The program's detector: predict_yolov8_onnx on the tracker's `model` (and the module session).
class YoloDetector final : public Detector {
public:
    explicit YoloDetector(cv::dnn::Net& model) : model_(model) {}
    std::vector<Box> detect(const cv::Mat& img, float conf_threshold) override;

private:
    cv::dnn::Net& model_;
};

// ---------------------------------------------------------------------------------------------
// Inference engines: a blob [1, 3, 640, 640] in, the model's first output [1, 4 + C, N] out
// ---------------------------------------------------------------------------------------------
class InferenceEngine {
public:
    virtual ~InferenceEngine() = default;
    virtual cv::Mat run(const cv::Mat& blob) = 0;
};

class DnnEngine final : public InferenceEngine {
public:
    explicit DnnEngine(cv::dnn::Net& net) : net_(net) {}
    cv::Mat run(const cv::Mat& blob) override;

private:
    cv::dnn::Net& net_;
};

// ONNX Runtime with every graph optimisation, ORT_INTRA_OP_THREADS intra-op threads and the CPU
// provider only. Throws ModelLoadError; without ONNX Runtime in the build it always throws.
std::unique_ptr<InferenceEngine> load_onnxruntime_engine(const std::filesystem::path& model_path,
                                                         std::string* input_name = nullptr);

// OpenCV DNN network of the model file. Throws ModelLoadError.
cv::dnn::Net load_dnn_model(const std::filesystem::path& model_path);

// ---------------------------------------------------------------------------------------------
// Module functions
// ---------------------------------------------------------------------------------------------
// Path of a file supplied with the program: joined to the working directory's absolute path.
// (This build never runs packaged, so there is no resource folder to prefer.)
std::filesystem::path obtener_ruta_asset(std::string_view ruta_relativa);

// ONNX Runtime set-up into the module session; nothing when it exists already. Without ONNX
// Runtime in the build it prints the fallback warning and leaves the session empty.
// Throws ModelLoadError.
void _init_ort(const std::filesystem::path& model_path = obtener_ruta_asset(MODEL_ASSET));
void _init_ort(const std::filesystem::path& model_path, std::ostream& console);

// Detections in `img`, highest score first: with the module session when it exists, else `net`.
std::vector<Box> predict_yolov8_onnx(cv::dnn::Net& net, const cv::Mat& img,
                                     float conf_threshold = DEFAULT_CONFIDENCE);

// ONNX Runtime's own log: records of warning and above, from any of its threads.
enum class OrtLogSeverity { verbose, info, warning, error, fatal };
using OrtLogSink =
    std::function<void(OrtLogSeverity severity, std::string_view category, std::string_view message)>;
// Where ONNX Runtime's log records go from now on (any thread; the sink must be callable from
// any thread). Empty, the start: standard error, one line each, as ONNX Runtime writes them.
// Without ONNX Runtime in the build no record ever comes.
void set_ort_log_sink(OrtLogSink sink);

// ---------------------------------------------------------------------------------------------
// Building blocks (the steps of predict_yolov8_onnx; tests and benchmarks call them too)
// ---------------------------------------------------------------------------------------------
// Puts `img` (8-bit BGR) in the top-left corner of the cached black square canvas and makes the
// model's input blob from it, as cv::dnn::blobFromImage does. `scale` receives canvas side / 640.
// The blob is a buffer kept for the next call: use it before calling again, and never write it.
// Only this function writes the canvas and the blob, so that it clears just what the last image
// left and converts just the part of the canvas that the image reaches.
cv::Mat make_input_blob(const cv::Mat& img, double& scale);

// Reads the output [1, 4 + C, N]: scores, threshold, scaling to image pixels, suppression.
// Throws std::runtime_error when the output has another shape.
std::vector<Box> decode_yolov8_output(const cv::Mat& output, double scale, float conf_threshold);

// A surviving box with its score (its best class score).
struct ScoredBox {
    Box box;
    float score = 0;
};
// decode_yolov8_output's boxes, in the same order, each with its score.
std::vector<ScoredBox> decode_yolov8_scored(const cv::Mat& output, double scale, float conf_threshold);

// make_input_blob + engine.run + decode_yolov8_output.
std::vector<Box> predict_with(InferenceEngine& engine, const cv::Mat& img,
                              float conf_threshold = DEFAULT_CONFIDENCE);

// ---------------------------------------------------------------------------------------------
// Module state (internal: only the detector and its tests touch it; one user, the detection
// thread, once the tracker is made)
// ---------------------------------------------------------------------------------------------
extern std::unique_ptr<InferenceEngine> _ort_session;  // empty without ONNX Runtime
extern std::string _ort_input_name;
extern cv::Mat _padded_canvas;
extern int _padded_canvas_size;

}  // namespace quorvex::tracker
