// Ball detector: a YOLOv8-style ONNX model run on the CPU.
//
// Owns the model's set-up (ONNX Runtime when the program is built with it, else OpenCV DNN), the
// input preparation (square canvas, blob), the reading of the output and the suppression of
// overlapping boxes. A detector owns its engine and its buffers: nothing of it is module state.
// Knows nothing of the camera, the tracker's threads or the pitch state.
//
// Sections: constants - errors - Detector interface - inference engines - the detector's input -
// reading the output and the whole detection.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "quorvex/common/console.hpp"
#include "quorvex/tracker/pitch.hpp"

#ifndef QUORVEX_HAVE_ONNXRUNTIME
#define QUORVEX_HAVE_ONNXRUNTIME 0
#endif

namespace quorvex::tracker {

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------
inline constexpr const char* MODEL_ASSET =
    "assets/models/best.onnx";                     // the program's model, found by the program
inline constexpr int MODEL_INPUT_SIZE = 640;       // square input side, pixels
inline constexpr int MODEL_STRIDE = 32;            // a free input height is a multiple of this (the coarsest
                                                   // output grid of a YOLOv8-style model; best.onnx's is 8)
inline constexpr double BLOB_SCALE = 1.0 / 255.0;  // 8-bit pixel -> 0..1
inline constexpr float NMS_IOU_THRESHOLD = 0.45f;
inline constexpr float DEFAULT_CONFIDENCE = 0.15f;
inline constexpr int ORT_MAX_INTRA_OP_THREADS = 4;  // at most; fewer when the process has fewer cores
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

// ---------------------------------------------------------------------------------------------
// Inference engines: a blob [1, 3, 640, 640] in, the model's first output [1, 4 + C, N] out. Each
// owns what runs its model; one user at a time.
// ---------------------------------------------------------------------------------------------
class InferenceEngine {
public:
    virtual ~InferenceEngine() = default;
    virtual cv::Mat run(const cv::Mat& blob) = 0;
    // Whether the model's input height is free (any multiple of MODEL_STRIDE up to 640): then a
    // blob of only the rows an image reaches will do. (No default: an engine that wraps another
    // says what the wrapped one says.)
    virtual bool input_height_free() const = 0;
};

// OpenCV DNN: owns the network of the model file (`model`). Always given all 640 rows, even when
// the model's height is free: OpenCV 4.6 crashed on a free-height model when the input height
// changed from run to run.
class DnnEngine final : public InferenceEngine {
public:
    // Throws ModelLoadError.
    explicit DnnEngine(const std::filesystem::path& model_path);
    cv::Mat run(const cv::Mat& blob) override;
    bool input_height_free() const override { return false; }

private:
    cv::dnn::Net model;
};

// ONNX Runtime's intra-op threads: ORT_MAX_INTRA_OP_THREADS, or the number of cores this process
// may run on (its CPU affinity) when that is smaller. More threads than cores fight each other:
// pinned to 2 cores, 4 threads give well under half the iterations of 2.
int ort_intra_op_threads();

// ONNX Runtime with every graph optimisation, ort_intra_op_threads() intra-op threads that do not
// spin while they wait (spinning takes CPU that competing work, and the camera, need) and the CPU
// provider only: owns its session (`_ort_session`) and the name of the model's first input
// (`_ort_input_name`). The session's log records of warning and above go to `log` (from any of
// ONNX Runtime's threads; empty: standard error). Throws ModelLoadError; without ONNX Runtime in
// the build it always throws.
std::unique_ptr<InferenceEngine> load_onnxruntime_engine(const std::filesystem::path& model_path,
                                                         LogSink log);

// ---------------------------------------------------------------------------------------------
// The detector's input: owns the buffers from which each call makes the model's blob
// ---------------------------------------------------------------------------------------------
class DetectorInput {
public:
    // Makes the model's input blob of `img` (8-bit BGR): what cv::dnn::blobFromImage makes, bit for
    // bit, of the image in the top-left corner of a black square of side max(rows, cols), resized
    // bilinearly to 640 x 640, RGB, 0 to 1, channel-first. `scale` receives that side / 640.
    // One pass straight from `img` on the calling thread: the square is never made.
    // With `free_height` (a model whose input height is free) the blob holds only the rows that
    // the image reaches, rounded up to MODEL_STRIDE: [1, 3, rows, 640], the same values.
    // The blob is a buffer kept for the next call: use it before calling again, and never write it.
    // Only this object writes its blobs, so that it clears just what the last image left.
    cv::Mat make_input_blob(const cv::Mat& img, double& scale, bool free_height = false);

    // One output column (or row) of the bilinear resize: source pixels `first` and `second` with
    // their fixed-point weights (1 = 2048).
    struct ResizeTap {
        int first = 0, second = 0;
        short weight0 = 0, weight1 = 0;
    };

private:
    // A buffer's part that holds an image (the rest is 0), as columns x rows from the top-left
    // corner, with the buffer it belongs to. A buffer that is not the one recorded (made again)
    // counts as holding nothing known.
    struct Written {
        const uchar* buffer = nullptr;
        int rows = 0;  // of the blob's planes
        cv::Size extent;
    };
    std::vector<ResizeTap> column_taps_, row_taps_;  // of the last call's square side
    std::vector<short> column_weights_;              // the column taps' weights, pairwise
    std::vector<uchar> source_planes_;               // a source row's B, G, R planes
    int taps_side_ = 0;
    std::vector<short> resized_rows_[2];  // two source rows resized across: R, G, B planes of 640
    int resized_row_of_[2] = {-1, -1};    // the source row each holds, -1: none
    std::vector<short> black_row_;        // a resized black row
    // [1, 3, 640, 640] and [1, 3, rows, 640] for fewer rows (whole frames), so that a tracker
    // switching between whole frames and search windows keeps both; zero outside their image part.
    cv::Mat blobs_[2];
    Written blob_written_[2];
};

// ---------------------------------------------------------------------------------------------
// Reading the output and the whole detection
// ---------------------------------------------------------------------------------------------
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

// input.make_input_blob + engine.run + decode_yolov8_output: the one route from an image to its
// boxes, for the tracker's detector, the tools and the benchmarks alike.
std::vector<Box> predict_with(InferenceEngine& engine, DetectorInput& input, const cv::Mat& img,
                              float conf_threshold = DEFAULT_CONFIDENCE);

// The program's detector: owns its engine and its input buffers, so that detectors of different
// models live side by side in one process.
class YoloDetector final : public Detector {
public:
    explicit YoloDetector(std::unique_ptr<InferenceEngine> engine);

    // Detections in `img`, highest score first.
    std::vector<Box> predict_yolov8_onnx(const cv::Mat& img, float conf_threshold = DEFAULT_CONFIDENCE);
    std::vector<Box> detect(const cv::Mat& img, float conf_threshold) override;
    InferenceEngine& engine() noexcept { return *engine_; }

    // ONNX Runtime's set-up for the model file: its engine (its records to `log`), after which
    // `console` hears the ready line. Without ONNX Runtime in the build: the fallback warning, and
    // nothing. Throws ModelLoadError.
    static std::unique_ptr<InferenceEngine> _init_ort(const std::filesystem::path& model_path,
                                                      const ConsoleSink& console, const LogSink& log);

private:
    std::unique_ptr<InferenceEngine> engine_;
    DetectorInput input_;
};

// The detector of the model file: ONNX Runtime's engine when the build has it (_init_ort), else
// OpenCV DNN's. Throws ModelLoadError.
std::unique_ptr<YoloDetector> load_detector(const std::filesystem::path& model_path,
                                            const ConsoleSink& console, const LogSink& log);

}  // namespace quorvex::tracker
