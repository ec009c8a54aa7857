// Ball detector: model set-up, input blob, output decoding, OpenCV DNN engine.
// The ONNX Runtime engine lives in ort_engine.cpp (built only with ONNX Runtime). Never touches
// the camera, the tracker's locks or the pitch state.
#include "quorvex/tracker/detector.hpp"

#include "detector_internal.hpp"
#include "support.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <system_error>

#include <opencv2/imgproc.hpp>

namespace quorvex::tracker {

// Module state ---------------------------------------------------------------------------------
std::unique_ptr<InferenceEngine> _ort_session;
std::string _ort_input_name;
cv::Mat _padded_canvas;
int _padded_canvas_size = 0;

namespace {
// Buffers of make_input_blob, kept like the canvas (internal; the detection thread's alone).
cv::Mat _resized_canvas;
cv::Mat _canvas_planes[3];
cv::Mat _input_blob;
}  // namespace

namespace {

constexpr const char* ORT_READY_TEXT = "✅ Motor de inferencia: ONNX Runtime (Optimizado)";
constexpr const char* ORT_MISSING_TEXT =
    "⚠️ ONNX Runtime no encontrado: se usa el módulo DNN de OpenCV (más lento).";

// float -> int32, fraction dropped towards zero; out-of-range values stick to the limits.
int trunc_i32(float v) noexcept {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0f) return INT_MIN;
    if (v >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

// Errors ---------------------------------------------------------------------------------------
ModelLoadError::ModelLoadError(std::filesystem::path path, std::string reason)
    : std::runtime_error("❌ No se pudo cargar el modelo YOLO " + path.string() + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

// Throws ModelLoadError when `path` is not a readable regular file.
void check_model_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw ModelLoadError(path, "el archivo no existe");
    if (!std::filesystem::is_regular_file(status)) throw ModelLoadError(path, "no es un archivo");
}

// Engines --------------------------------------------------------------------------------------
cv::Mat DnnEngine::run(const cv::Mat& blob) {
    net_.setInput(blob);
    return net_.forward();
}

cv::dnn::Net load_dnn_model(const std::filesystem::path& model_path) {
    check_model_file(model_path);
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(model_path.string());
    } catch (const cv::Exception& e) {
        throw ModelLoadError(model_path, "OpenCV DNN: " + e.err);
    }
    if (net.empty()) throw ModelLoadError(model_path, "OpenCV DNN no pudo leer el modelo");
    return net;
}

#if !QUORVEX_HAVE_ONNXRUNTIME
std::unique_ptr<InferenceEngine> load_onnxruntime_engine(const std::filesystem::path& model_path,
                                                         std::string*) {
    throw ModelLoadError(model_path, "ONNX Runtime no forma parte de esta compilación");
}
#endif

// Module functions -----------------------------------------------------------------------------
std::filesystem::path obtener_ruta_asset(std::string_view ruta_relativa) {
    const std::filesystem::path relative{std::string(ruta_relativa)};
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(relative, ec);
    return ec ? relative : full;
}

void _init_ort(const std::filesystem::path& model_path) { _init_ort(model_path, std::cout); }

void _init_ort(const std::filesystem::path& model_path, std::ostream& console) {
    if (_ort_session) return;
    if constexpr (!HAVE_ONNXRUNTIME) {
        console << ORT_MISSING_TEXT << std::endl;
        return;
    }
    _ort_session = load_onnxruntime_engine(model_path, &_ort_input_name);
    console << ORT_READY_TEXT << std::endl;
}

std::vector<Box> predict_yolov8_onnx(cv::dnn::Net& net, const cv::Mat& img, float conf_threshold) {
    if (_ort_session) return predict_with(*_ort_session, img, conf_threshold);
    DnnEngine engine(net);
    return predict_with(engine, img, conf_threshold);
}

std::vector<Box> YoloDetector::detect(const cv::Mat& img, float conf_threshold) {
    return predict_yolov8_onnx(model_, img, conf_threshold);
}

// Building blocks ------------------------------------------------------------------------------
cv::Mat make_input_blob(const cv::Mat& img, double& scale) {
    if (img.empty() || img.type() != CV_8UC3) {
        throw std::invalid_argument("el detector espera una imagen BGR de 8 bits");
    }
    const int h = img.rows;
    const int w = img.cols;
    const int side = std::max(h, w);
    if (_padded_canvas.empty() || _padded_canvas_size != side) {
        _padded_canvas = cv::Mat::zeros(side, side, CV_8UC3);
        _padded_canvas_size = side;
    } else {
        // The image covers the top-left corner; black out the rest (a strip right or below).
        if (w < side) _padded_canvas(cv::Rect(w, 0, side - w, side)).setTo(cv::Scalar::all(0));
        if (h < side) _padded_canvas(cv::Rect(0, h, side, side - h)).setTo(cv::Scalar::all(0));
    }
    img.copyTo(_padded_canvas(cv::Rect(0, 0, w, h)));
    scale = side / static_cast<double>(MODEL_INPUT_SIZE);

    // What cv::dnn::blobFromImage(canvas, BLOB_SCALE, 640 x 640, no mean, swapRB, no crop) makes,
    // step by step and bit for bit (bilinear resize, to 32-bit reals times the scale, planes in
    // R, G, B order), but into buffers kept from call to call: a fresh 5 MB blob and its 5 MB
    // temporary on every call cost more than the arithmetic, in page faults.
    const cv::Size input(MODEL_INPUT_SIZE, MODEL_INPUT_SIZE);
    cv::resize(_padded_canvas, _resized_canvas, input, 0, 0, cv::INTER_LINEAR);
    cv::split(_resized_canvas, _canvas_planes);
    const int shape[] = {1, 3, MODEL_INPUT_SIZE, MODEL_INPUT_SIZE};
    _input_blob.create(4, shape, CV_32F);
    for (int channel = 0; channel < 3; ++channel) {
        cv::Mat plane(input, CV_32F, _input_blob.ptr<float>(0, channel));
        _canvas_planes[2 - channel].convertTo(plane, CV_32F, BLOB_SCALE);  // B, G, R -> R, G, B
    }
    return _input_blob;
}

std::vector<Box> decode_yolov8_output(const cv::Mat& output, double scale, float conf_threshold) {
    if (output.dims != 3 || output.size[0] < 1 || output.size[1] < 5 || output.type() != CV_32F ||
        !output.isContinuous()) {
        throw std::runtime_error("la salida del modelo no tiene la forma [1, 4 + C, N]");
    }
    const int rows = output.size[1];
    const int n = output.size[2];
    const float* out = output.ptr<float>();  // batch item 0: rows x n, row r at out + r * n
    auto at = [&](int row, int i) { return out[static_cast<size_t>(row) * n + i]; };

    // Score of a box: its best class score.
    std::vector<float> best(out + static_cast<size_t>(4) * n, out + static_cast<size_t>(5) * n);
    for (int row = 5; row < rows; ++row) {
        for (int i = 0; i < n; ++i) best[i] = std::max(best[i], at(row, i));
    }

    // The arithmetic is in 32-bit reals, as the model's output is.
    const float s = static_cast<float>(scale);
    std::vector<cv::Rect> rects;
    std::vector<float> scores;
    for (int i = 0; i < n; ++i) {
        if (!(best[i] >= conf_threshold)) continue;
        const float cx = at(0, i) * s;
        const float cy = at(1, i) * s;
        const float w = at(2, i) * s;
        const float h = at(3, i) * s;
        rects.emplace_back(trunc_i32(cx - w / 2), trunc_i32(cy - h / 2), trunc_i32(w), trunc_i32(h));
        scores.push_back(best[i]);
    }
    if (rects.empty()) return {};

    std::vector<int> keep;
    cv::dnn::NMSBoxes(rects, scores, conf_threshold, NMS_IOU_THRESHOLD, keep);
    std::vector<Box> boxes;
    boxes.reserve(keep.size());
    for (int i : keep) {
        const cv::Rect& r = rects[i];
        boxes.push_back({r.x, r.y, clamp_to_int(0LL + r.x + r.width), clamp_to_int(0LL + r.y + r.height)});
    }
    return boxes;
}

std::vector<Box> predict_with(InferenceEngine& engine, const cv::Mat& img, float conf_threshold) {
    double scale = 1;
    const cv::Mat blob = make_input_blob(img, scale);
    const cv::Mat output = engine.run(blob);
    return decode_yolov8_output(output, scale, conf_threshold);
}

}  // namespace quorvex::tracker
