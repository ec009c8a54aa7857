// Ball detector: model set-up, input blob, output decoding, OpenCV DNN engine.
// The ONNX Runtime engine lives in ort_engine.cpp (built only with ONNX Runtime). Never touches
// the camera, the tracker's locks or the pitch state.
#include "quorvex/tracker/detector.hpp"

#include "detector_internal.hpp"
#include "support.hpp"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace quorvex::tracker {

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

void check_model_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw ModelLoadError(path, "el archivo no existe");
    if (!std::filesystem::is_regular_file(status)) throw ModelLoadError(path, "no es un archivo");
    if (std::filesystem::file_size(path, ec) == 0 && !ec) {
        throw ModelLoadError(path, "el archivo está vacío (0 bytes), no es un modelo");
    }
}

// Engines --------------------------------------------------------------------------------------
DnnEngine::DnnEngine(const std::filesystem::path& model_path) {
    check_model_file(model_path);
    check_model_layout(model_path, read_onnx_layout(model_path));  // OpenCV does not report it
    try {
        model = cv::dnn::readNetFromONNX(model_path.string());
    } catch (const cv::Exception& e) {
        throw ModelLoadError(model_path, "OpenCV DNN: " + e.err);
    }
    if (model.empty()) throw ModelLoadError(model_path, "OpenCV DNN no pudo leer el modelo");
}

cv::Mat DnnEngine::run(const cv::Mat& blob) {
    model.setInput(blob);
    return model.forward();
}

#if !QUORVEX_HAVE_ONNXRUNTIME
std::unique_ptr<InferenceEngine> load_onnxruntime_engine(const std::filesystem::path& model_path, LogSink) {
    throw ModelLoadError(model_path, "ONNX Runtime no forma parte de esta compilación");
}
#endif

// The detector ---------------------------------------------------------------------------------
YoloDetector::YoloDetector(std::unique_ptr<InferenceEngine> engine) : engine_(std::move(engine)) {
    if (!engine_) throw std::invalid_argument("YoloDetector sin motor de inferencia");
}

std::unique_ptr<InferenceEngine> YoloDetector::_init_ort(const std::filesystem::path& model_path,
                                                         const ConsoleSink& console, const LogSink& log) {
    if constexpr (!HAVE_ONNXRUNTIME) {
        if (console) console(ORT_MISSING_TEXT);
        return nullptr;
    }
    std::unique_ptr<InferenceEngine> engine = load_onnxruntime_engine(model_path, log);
    if (console) console(ORT_READY_TEXT);
    return engine;
}

std::vector<Box> YoloDetector::predict_yolov8_onnx(const cv::Mat& img, float conf_threshold) {
    return predict_with(*engine_, input_, img, conf_threshold);
}

std::vector<Box> YoloDetector::detect(const cv::Mat& img, float conf_threshold) {
    return predict_yolov8_onnx(img, conf_threshold);
}

std::unique_ptr<YoloDetector> load_detector(const std::filesystem::path& model_path,
                                            const ConsoleSink& console, const LogSink& log) {
    std::unique_ptr<InferenceEngine> engine = YoloDetector::_init_ort(model_path, console, log);
    if (!engine) engine = std::make_unique<DnnEngine>(model_path);
    return std::make_unique<YoloDetector>(std::move(engine));
}

// Building blocks ------------------------------------------------------------------------------
namespace {

using Tap = DetectorInput::ResizeTap;
constexpr int N = MODEL_INPUT_SIZE;
constexpr int RESIZE_ONE = 1 << 11;  // bilinear weight 1 in cv::resize's fixed point for 8 bits

// The taps of cv::resize(INTER_LINEAR) from `side` pixels to N, as it computes them for 8-bit
// images: centres aligned, single-precision fractions, weights rounded to 1/2048. A column left
// of the first pixel or right of the last takes that pixel alone; a row there keeps its
// fraction, both of its rows clamped to the edge.
void make_taps(int side, bool columns, std::vector<Tap>& taps) {
    const double scale = 1. / (static_cast<double>(N) / side);
    taps.resize(N);
    for (int i = 0; i < N; ++i) {
        float f = static_cast<float>((i + 0.5) * scale - 0.5);
        int first = cvFloor(f);
        f -= static_cast<float>(first);
        if (columns && first < 0) f = 0, first = 0;
        if (columns && first >= side - 1) f = 0, first = side - 1;
        taps[i] = {std::clamp(first, 0, side - 1), std::clamp(first + 1, 0, side - 1),
                   cv::saturate_cast<short>((1.f - f) * RESIZE_ONE),
                   cv::saturate_cast<short>(f * RESIZE_ONE)};
    }
}

// How many taps of `taps` (in source order) have a first pixel before `extent`: the outputs that
// the image reaches; the rest take black pixels only.
int reached(const std::vector<Tap>& taps, int extent) {
    return static_cast<int>(
        std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.first < extent; }) -
        taps.begin());
}

// Source row `src` (8-bit BGR, `width` pixels, black beyond) resized across for the first `made`
// output columns, into the R, G, B planes of `out` (N each): pixel * weight sums, as cv::resize's
// horizontal step makes them, already divided by 16 as its vertical step takes them first. `weights` holds
// each column's two weights side by side; `planes` (3 x (width + 1) bytes) receives the row's B, G, R planes,
// each with one black pixel past the image, so that every tap of a column the image reaches has a pixel to
// read.
void resize_across(const uchar* src, int width, const Tap* taps, const short* weights, int made,
                   uchar* planes, short* out) {
    const int stride = width + 1;
    uchar* plane[3] = {planes, planes + stride, planes + 2 * stride};  // B, G, R
    int x = 0;
#if CV_SIMD128
    for (; x + 16 <= width; x += 16) {
        cv::v_uint8x16 b, g, r;
        cv::v_load_deinterleave(src + 3 * x, b, g, r);
        cv::v_store(plane[0] + x, b);
        cv::v_store(plane[1] + x, g);
        cv::v_store(plane[2] + x, r);
    }
#endif
    for (; x < width; ++x) {
        for (int c = 0; c < 3; ++c) plane[c][x] = src[3 * x + c];
    }
    for (int c = 0; c < 3; ++c) plane[c][width] = 0;

    for (int c = 0; c < 3; ++c) {
        const uchar* p = plane[c];
        short* dst = out + (2 - c) * N;  // red first
        x = 0;
#if CV_SIMD128
        // Eight columns at once: each column's two pixels (adjacent bytes) gathered, widened
        // and multiplied pairwise with its two weights.
        for (; x + 8 <= made; x += 8) {
            ushort pairs[8];
            for (int k = 0; k < 8; ++k) std::memcpy(&pairs[k], p + taps[x + k].first, 2);
            cv::v_uint16x8 lo, hi;
            cv::v_expand(cv::v_reinterpret_as_u8(cv::v_load(pairs)), lo, hi);
            const cv::v_int32x4 left =
                cv::v_dotprod(cv::v_reinterpret_as_s16(lo), cv::v_load(weights + 2 * x));
            const cv::v_int32x4 right =
                cv::v_dotprod(cv::v_reinterpret_as_s16(hi), cv::v_load(weights + 2 * x + 8));
            cv::v_store(dst + x, cv::v_pack(left >> 4, right >> 4));
        }
#endif
        for (; x < made; ++x) {
            dst[x] = static_cast<short>(
                (p[taps[x].first] * weights[2 * x] + p[taps[x].first + 1] * weights[2 * x + 1]) >> 4);
        }
    }
}

// One blob row (R, G, B, planes `plane` apart from `red`, `made` values each) from two rows
// resized across and the row's weights: cv::resize's vertical step for 8 bits (its rounding and
// truncations included), then v * BLOB_SCALE as 32-bit reals.
void resize_down(const short* top, const short* bottom, const Tap& tap, int made, float* red, size_t plane) {
    const float a = static_cast<float>(BLOB_SCALE);
    const int b0 = tap.weight0;
    const int b1 = tap.weight1;
    for (int channel = 0; channel < 3; ++channel) {
        const short* s0 = top + channel * N;
        const short* s1 = bottom + channel * N;
        float* dst = red + channel * plane;
        int x = 0;
#if CV_SIMD128
        const cv::v_int16x8 vb0 = cv::v_setall_s16(tap.weight0);
        const cv::v_int16x8 vb1 = cv::v_setall_s16(tap.weight1);
        const cv::v_int16x8 two = cv::v_setall_s16(2);
        const cv::v_float32x4 va = cv::v_setall_f32(a);
        for (; x + 8 <= made; x += 8) {
            const cv::v_int16x8 v =
                (cv::v_mul_hi(cv::v_load(s0 + x), vb0) + cv::v_mul_hi(cv::v_load(s1 + x), vb1) + two) >> 2;
            cv::v_int32x4 lo, hi;
            cv::v_expand(v, lo, hi);
            cv::v_store(dst + x, cv::v_cvt_f32(lo) * va);
            cv::v_store(dst + x + 4, cv::v_cvt_f32(hi) * va);
        }
#endif
        for (; x < made; ++x) {
            const int v = (((b0 * s0[x]) >> 16) + ((b1 * s1[x]) >> 16) + 2) >> 2;
            dst[x] = static_cast<float>(v) * a;
        }
    }
}

// One blob row of a square side 2N (a 1280 x 720 frame): the rounded mean of each 2 x 2 block of
// source rows `top` and `bottom` (nullptr: black), `width` pixels (black beyond). cv::resize
// takes this path itself at exactly half size, and it is what the bilinear taps at half size
// (weights 1024 and 1024) make, bit for bit.
void halve_to_row(const uchar* top, const uchar* bottom, int width, float* red, size_t plane) {
    const float a = static_cast<float>(BLOB_SCALE);
    float* green = red + plane;
    float* blue = green + plane;
    const int made = (width + 1) / 2;
    int x = 0;
#if CV_SIMD128
    const cv::v_uint16x8 low_byte = cv::v_setall_u16(0xff);
    const cv::v_uint16x8 two = cv::v_setall_u16(2);
    const cv::v_float32x4 va = cv::v_setall_f32(a);
    // Sums of adjacent pixels of one channel (16 pixels -> 8 sums).
    auto pairs = [&](const cv::v_uint8x16& v) {
        const cv::v_uint16x8 w = cv::v_reinterpret_as_u16(v);
        return (w & low_byte) + (w >> 8);
    };
    auto store = [&](const cv::v_uint16x8& sum, float* dst) {
        cv::v_uint32x4 lo, hi;
        cv::v_expand((sum + two) >> 2, lo, hi);
        cv::v_store(dst, cv::v_cvt_f32(cv::v_reinterpret_as_s32(lo)) * va);
        cv::v_store(dst + 4, cv::v_cvt_f32(cv::v_reinterpret_as_s32(hi)) * va);
    };
    for (; 2 * (x + 8) <= width; x += 8) {
        cv::v_uint8x16 b, g, r;
        cv::v_load_deinterleave(top + 6 * x, b, g, r);
        cv::v_uint16x8 sb = pairs(b), sg = pairs(g), sr = pairs(r);
        if (bottom != nullptr) {
            cv::v_load_deinterleave(bottom + 6 * x, b, g, r);
            sb += pairs(b);
            sg += pairs(g);
            sr += pairs(r);
        }
        store(sr, red + x);
        store(sg, green + x);
        store(sb, blue + x);
    }
#endif
    for (; x < made; ++x) {
        int sum[3] = {0, 0, 0};
        for (const uchar* row : {top, bottom}) {
            for (int col = 2 * x; row != nullptr && col < std::min(2 * x + 2, width); ++col) {
                for (int c = 0; c < 3; ++c) sum[c] += row[3 * col + c];
            }
        }
        blue[x] = static_cast<float>((sum[0] + 2) >> 2) * a;
        green[x] = static_cast<float>((sum[1] + 2) >> 2) * a;
        red[x] = static_cast<float>((sum[2] + 2) >> 2) * a;
    }
}

// Sets to 0 the part of the `rows` x N plane `plane` that lies inside `before` but outside `now`
// (both extents from the top-left corner): what an earlier image covered and the new one does not.
void clear_beyond(float* plane, int rows, cv::Size before, cv::Size now) {
    const cv::Mat mat(rows, N, CV_32F, plane);
    if (before.width > now.width) {
        mat(cv::Rect(now.width, 0, before.width - now.width, before.height)).setTo(cv::Scalar::all(0));
    }
    if (before.height > now.height) {
        const int cols = std::min(before.width, now.width);
        if (cols > 0)
            mat(cv::Rect(0, now.height, cols, before.height - now.height)).setTo(cv::Scalar::all(0));
    }
}

}  // namespace

cv::Mat DetectorInput::make_input_blob(const cv::Mat& img, double& scale, bool free_height) {
    if (img.empty() || img.type() != CV_8UC3) {
        throw std::invalid_argument("el detector espera una imagen BGR de 8 bits");
    }
    const int h = img.rows;
    const int w = img.cols;
    const int side = std::max(h, w);
    scale = side / static_cast<double>(N);

    // What cv::dnn::blobFromImage(square, BLOB_SCALE, N x N, no mean, swapRB, no crop) makes of
    // the image at the corner of a black square, computed from the image alone into a buffer kept
    // from call to call: the blob's part that the image does not reach is 0 and stays so.
    if (taps_side_ != side) {
        make_taps(side, /*columns=*/true, column_taps_);
        make_taps(side, /*columns=*/false, row_taps_);
        column_weights_.resize(2 * N);
        for (int x = 0; x < N; ++x) {
            column_weights_[2 * x] = column_taps_[x].weight0;
            column_weights_[2 * x + 1] = column_taps_[x].weight1;
        }
        taps_side_ = side;
    }
    const cv::Size made(reached(column_taps_, w), reached(row_taps_, h));

    const int rows =
        free_height ? std::min(N, (made.height + MODEL_STRIDE - 1) / MODEL_STRIDE * MODEL_STRIDE) : N;
    const size_t plane = static_cast<size_t>(rows) * N;
    cv::Mat& blob_mat = blobs_[rows < N ? 1 : 0];
    Written& written = blob_written_[rows < N ? 1 : 0];
    const int shape[] = {1, 3, rows, N};
    blob_mat.create(4, shape, CV_32F);
    if (written.buffer != blob_mat.data || written.rows != rows) {
        blob_mat.setTo(cv::Scalar::all(0));
        written = {blob_mat.data, rows, {}};
    }
    float* blob = blob_mat.ptr<float>();
    for (int channel = 0; channel < 3; ++channel)
        clear_beyond(blob + channel * plane, rows, written.extent, made);
    written.extent = made;

    if (side == 2 * N) {
        for (int y = 0; y < made.height; ++y) {
            halve_to_row(img.ptr<uchar>(2 * y), 2 * y + 1 < h ? img.ptr<uchar>(2 * y + 1) : nullptr, w,
                         blob + static_cast<size_t>(y) * N, plane);
        }
        return blob_mat;
    }

    // Each source row is resized across once, into the row buffer that does not hold the current
    // output row's other source row (`keep`); black rows (past the image) read a black row.
    for (std::vector<short>& row : resized_rows_) row.resize(3 * N);
    source_planes_.resize(3 * (static_cast<size_t>(w) + 1));
    black_row_.assign(3 * N, 0);
    resized_row_of_[0] = resized_row_of_[1] = -1;
    auto resized = [&](int source, int keep) -> const short* {
        if (source >= h) return black_row_.data();
        for (int slot = 0; slot < 2; ++slot) {
            if (resized_row_of_[slot] == source) return resized_rows_[slot].data();
        }
        const int slot = resized_row_of_[0] == keep ? 1 : 0;
        resize_across(img.ptr<uchar>(source), w, column_taps_.data(), column_weights_.data(), made.width,
                      source_planes_.data(), resized_rows_[slot].data());
        resized_row_of_[slot] = source;
        return resized_rows_[slot].data();
    };
    for (int y = 0; y < made.height; ++y) {
        const Tap& tap = row_taps_[y];
        const short* top = resized(tap.first, tap.second);
        const short* bottom = resized(tap.second, tap.first);
        resize_down(top, bottom, tap, made.width, blob + static_cast<size_t>(y) * N, plane);
    }
    return blob_mat;
}

std::vector<ScoredBox> decode_yolov8_scored(const cv::Mat& output, double scale, float conf_threshold) {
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
    std::vector<ScoredBox> boxes;
    boxes.reserve(keep.size());
    for (int i : keep) {
        const cv::Rect& r = rects[i];
        const Box box{r.x, r.y, clamp_to_int(0LL + r.x + r.width), clamp_to_int(0LL + r.y + r.height)};
        boxes.push_back({box, scores[i]});
    }
    return boxes;
}

std::vector<Box> decode_yolov8_output(const cv::Mat& output, double scale, float conf_threshold) {
    const std::vector<ScoredBox> scored = decode_yolov8_scored(output, scale, conf_threshold);
    std::vector<Box> boxes;
    boxes.reserve(scored.size());
    for (const ScoredBox& s : scored) boxes.push_back(s.box);
    return boxes;
}

std::vector<Box> predict_with(InferenceEngine& engine, DetectorInput& input, const cv::Mat& img,
                              float conf_threshold) {
    double scale = 1;
    const cv::Mat blob = input.make_input_blob(img, scale, engine.input_height_free());
    const cv::Mat output = engine.run(blob);
    return decode_yolov8_output(output, scale, conf_threshold);
}

int ort_intra_op_threads() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    return usable > 0 ? std::min(ORT_MAX_INTRA_OP_THREADS, usable) : ORT_MAX_INTRA_OP_THREADS;
}

}  // namespace quorvex::tracker
