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

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEX_X86_DISPATCH 1
#include <immintrin.h>
#else
#define QUORVEX_X86_DISPATCH 0
#endif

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

// The portable kernels (SSE2 on x86-64, OpenCV's universal intrinsics elsewhere). Each starts at
// pixel or output `x`, so that a wider kernel (below) can do the bulk of a row and leave it the rest.

// Row `src` (8-bit BGR, `width` pixels) from pixel `x` on into its B, G, R planes, `stride` apart
// from `planes`.
void split_planes(const uchar* src, int width, uchar* planes, int stride, int x) {
    uchar* plane[3] = {planes, planes + stride, planes + 2 * stride};  // B, G, R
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
}

// Outputs `x` to `made` of one plane `p` resized across (black past the image): pixel * weight sums, as
// cv::resize's horizontal step makes them, already divided by 16 as its vertical step takes them first.
// `weights` holds each column's two weights side by side.
void taps_across(const uchar* p, const Tap* taps, const short* weights, int made, short* dst, int x) {
#if CV_SIMD128
    // Eight columns at once: each column's two pixels (adjacent bytes) gathered, widened and
    // multiplied pairwise with its two weights.
    for (; x + 8 <= made; x += 8) {
        ushort pairs[8];
        for (int k = 0; k < 8; ++k) std::memcpy(&pairs[k], p + taps[x + k].first, 2);
        cv::v_uint16x8 lo, hi;
        cv::v_expand(cv::v_reinterpret_as_u8(cv::v_load(pairs)), lo, hi);
        const cv::v_int32x4 left = cv::v_dotprod(cv::v_reinterpret_as_s16(lo), cv::v_load(weights + 2 * x));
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

// Outputs `x` to `made` of one channel of a blob row, from that channel of two rows resized across
// (`top`, `bottom`) and the row's weights: cv::resize's vertical step for 8 bits (its rounding and
// truncations included), then v * BLOB_SCALE as 32-bit reals.
void resize_down(const short* top, const short* bottom, const Tap& tap, int made, float* dst, int x) {
    const float a = static_cast<float>(BLOB_SCALE);
#if CV_SIMD128
    const cv::v_int16x8 vb0 = cv::v_setall_s16(tap.weight0);
    const cv::v_int16x8 vb1 = cv::v_setall_s16(tap.weight1);
    const cv::v_int16x8 two = cv::v_setall_s16(2);
    const cv::v_float32x4 va = cv::v_setall_f32(a);
    for (; x + 8 <= made; x += 8) {
        const cv::v_int16x8 v =
            (cv::v_mul_hi(cv::v_load(top + x), vb0) + cv::v_mul_hi(cv::v_load(bottom + x), vb1) + two) >> 2;
        cv::v_int32x4 lo, hi;
        cv::v_expand(v, lo, hi);
        cv::v_store(dst + x, cv::v_cvt_f32(lo) * va);
        cv::v_store(dst + x + 4, cv::v_cvt_f32(hi) * va);
    }
#endif
    for (; x < made; ++x) {
        const int v = (((tap.weight0 * top[x]) >> 16) + ((tap.weight1 * bottom[x]) >> 16) + 2) >> 2;
        dst[x] = static_cast<float>(v) * a;
    }
}

// Outputs `x` on of one blob row of a square side 2N (a 1280 x 720 frame): the rounded mean of each
// 2 x 2 block of source rows `top` and `bottom` (nullptr: black), `width` pixels (black beyond).
// cv::resize takes this path itself at exactly half size, and it is what the bilinear taps at half
// size (weights 1024 and 1024) make, bit for bit.
void halve_to_row(const uchar* top, const uchar* bottom, int width, float* red, size_t plane, int x) {
    const float a = static_cast<float>(BLOB_SCALE);
    float* green = red + plane;
    float* blue = green + plane;
    const int made = (width + 1) / 2;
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

// How far a gather of the pixel pairs of GATHER_COLUMNS columns may reach from the first one's
// first pixel: one 16-byte load holds them all.
constexpr int GATHER_COLUMNS = 8;
constexpr int GATHER_BYTES = 16;

// For each block of GATHER_COLUMNS columns of `taps` (N of them): the byte shuffle that takes the
// block's pixel pairs, side by side, from GATHER_BYTES bytes at its first column's first pixel.
// Empty when a block's pixels lie further apart (sides of more than about twice N).
std::vector<uchar> gather_shuffles(const std::vector<Tap>& taps) {
    std::vector<uchar> shuffles(2 * taps.size());
    for (size_t x = 0; x < taps.size(); ++x) {
        const int from = taps[x - x % GATHER_COLUMNS].first;
        const int offset = taps[x].first - from;
        if (offset + 1 >= GATHER_BYTES) return {};
        shuffles[2 * x] = static_cast<uchar>(offset);
        shuffles[2 * x + 1] = static_cast<uchar>(offset + 1);
    }
    return shuffles;
}

// The same steps with 256-bit AVX2, for processors that have it (chosen at run time: the build
// itself stays plain x86-64). Each does what it can of a row in whole blocks and returns where the
// portable kernel is to take over; the results are the same bit for bit.
#if QUORVEX_X86_DISPATCH
#define QUORVEX_AVX2 __attribute__((target("avx2")))

// The byte shuffles that split 16 BGR pixels (48 bytes, three 16-byte chunks) into one channel's
// 16 bytes: chunk k gives channel c's byte of pixel i when that byte (3i + c) lies in it.
struct SplitShuffles {
    alignas(16) uchar of[3][3][16];  // [channel][chunk][pixel]
};
constexpr SplitShuffles make_split_shuffles() {
    SplitShuffles s{};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c;
                s.of[c][k][i] = static_cast<uchar>(at / 16 == k ? at % 16 : 0x80);  // 0x80: a zero byte
            }
        }
    }
    return s;
}
constexpr SplitShuffles SPLIT_SHUFFLES = make_split_shuffles();

QUORVEX_AVX2 inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// 32 BGR pixels from `p` into their B, G, R bytes: pixels 0 to 15 in the low halves, 16 to 31 in
// the high ones (AVX2's byte shuffles stay within halves).
QUORVEX_AVX2 inline void split32(const uchar* p, __m256i bgr[3]) {
    __m256i chunk[3];
    for (int k = 0; k < 3; ++k) {
        chunk[k] =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load16(p + 16 * k)), load16(p + 48 + 16 * k), 1);
    }
    for (int c = 0; c < 3; ++c) {
        __m256i v = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256i shuffle = _mm256_broadcastsi128_si256(load16(SPLIT_SHUFFLES.of[c][k]));
            v = _mm256_or_si256(v, _mm256_shuffle_epi8(chunk[k], shuffle));
        }
        bgr[c] = v;
    }
}

// 16 values of 0 to 255 (16-bit; outputs 0 to 7 in the low half) times `scale`, as 32-bit reals, to `dst`.
QUORVEX_AVX2 inline void store_scaled(__m256i v, __m256 scale, float* dst) {
    const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v));
    const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1));
    _mm256_storeu_ps(dst, _mm256_mul_ps(_mm256_cvtepi32_ps(low), scale));
    _mm256_storeu_ps(dst + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(high), scale));
}

QUORVEX_AVX2 int split_planes_avx2(const uchar* src, int width, uchar* planes, int stride) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i bgr[3];
        split32(src + 3 * x, bgr);
        for (int c = 0; c < 3; ++c)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + c * stride + x), bgr[c]);
    }
    return x;
}

// GATHER_COLUMNS outputs from column `x`: their pixel pairs (one load, shuffled by `shuffles`)
// times their weights, divided by 16, as 32-bit integers.
QUORVEX_AVX2 inline __m256i across8(const uchar* p, const Tap* taps, const short* weights,
                                    const uchar* shuffles, int x) {
    const __m128i pairs = _mm_shuffle_epi8(load16(p + taps[x].first), load16(shuffles + 2 * x));
    const __m256i sums = _mm256_madd_epi16(
        _mm256_cvtepu8_epi16(pairs), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * x)));
    return _mm256_srai_epi32(sums, 4);
}

QUORVEX_AVX2 int taps_across_avx2(const uchar* p, const Tap* taps, const short* weights,
                                  const uchar* shuffles, int made, short* dst) {
    int x = 0;
    for (; x + 2 * GATHER_COLUMNS <= made; x += 2 * GATHER_COLUMNS) {
        const __m256i packed = _mm256_packs_epi32(across8(p, taps, weights, shuffles, x),
                                                  across8(p, taps, weights, shuffles, x + GATHER_COLUMNS));
        // packs works within halves: 0-3, 8-11 | 4-7, 12-15 -> 0 to 15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(packed, 0xd8));
    }
    return x;
}

QUORVEX_AVX2 int resize_down_avx2(const short* top, const short* bottom, const Tap& tap, int made,
                                  float* dst) {
    const __m256i b0 = _mm256_set1_epi16(tap.weight0);
    const __m256i b1 = _mm256_set1_epi16(tap.weight1);
    const __m256i two = _mm256_set1_epi16(2);
    const __m256 a = _mm256_set1_ps(static_cast<float>(BLOB_SCALE));
    int x = 0;
    for (; x + 16 <= made; x += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x));
        const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epi16(s0, b0), _mm256_mulhi_epi16(s1, b1));
        store_scaled(_mm256_srai_epi16(_mm256_add_epi16(sum, two), 2), a, dst + x);
    }
    return x;
}

QUORVEX_AVX2 int halve_to_row_avx2(const uchar* top, const uchar* bottom, int width, float* red,
                                   size_t plane) {
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi16(2);
    const __m256 a = _mm256_set1_ps(static_cast<float>(BLOB_SCALE));
    int x = 0;
    for (; 2 * (x + 16) <= width; x += 16) {
        __m256i bgr[3], sums[3];
        split32(top + 6 * x, bgr);
        for (int c = 0; c < 3; ++c) sums[c] = _mm256_maddubs_epi16(bgr[c], ones);  // adjacent pairs
        if (bottom != nullptr) {
            split32(bottom + 6 * x, bgr);
            for (int c = 0; c < 3; ++c)
                sums[c] = _mm256_add_epi16(sums[c], _mm256_maddubs_epi16(bgr[c], ones));
        }
        for (int c = 0; c < 3; ++c) {
            store_scaled(_mm256_srli_epi16(_mm256_add_epi16(sums[c], two), 2), a, red + (2 - c) * plane + x);
        }
    }
    return x;
}
#undef QUORVEX_AVX2

bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
int split_planes_avx2(const uchar*, int, uchar*, int) { return 0; }
int taps_across_avx2(const uchar*, const Tap*, const short*, const uchar*, int, short*) { return 0; }
int resize_down_avx2(const short*, const short*, const Tap&, int, float*) { return 0; }
int halve_to_row_avx2(const uchar*, const uchar*, int, float*, size_t) { return 0; }
bool cpu_has_avx2() { return false; }
#endif

// Source row `src` (8-bit BGR, `width` pixels, black beyond) resized across for the first `made`
// output columns, into the R, G, B planes of `out` (N each). `planes` (3 x (width + 1) bytes and
// GATHER_BYTES more) receives the row's B, G, R planes, each with one black pixel past the image, so
// that every tap of a column the image reaches has a pixel to read. `wide`: the AVX2 kernels do
// the bulk; `shuffles`: gather_shuffles of `taps`, nullptr when it is empty (then the columns take
// the portable gather).
void resize_across(const uchar* src, int width, const Tap* taps, const short* weights, const uchar* shuffles,
                   bool wide, int made, uchar* planes, short* out) {
    const int stride = width + 1;
    split_planes(src, width, planes, stride, wide ? split_planes_avx2(src, width, planes, stride) : 0);
    for (int c = 0; c < 3; ++c) {
        uchar* p = planes + c * stride;
        p[width] = 0;
        short* dst = out + (2 - c) * N;  // red first
        taps_across(
            p, taps, weights, made, dst,
            wide && shuffles != nullptr ? taps_across_avx2(p, taps, weights, shuffles, made, dst) : 0);
    }
}

// One blob row (R, G, B, planes `plane` apart from `red`, `made` values each) from two rows
// resized across and the row's weights.
void resize_down_row(const short* top, const short* bottom, const Tap& tap, bool wide, int made, float* red,
                     size_t plane) {
    for (int channel = 0; channel < 3; ++channel) {
        const short* s0 = top + channel * N;
        const short* s1 = bottom + channel * N;
        float* dst = red + channel * plane;
        resize_down(s0, s1, tap, made, dst, wide ? resize_down_avx2(s0, s1, tap, made, dst) : 0);
    }
}

// One blob row of a square side 2N from source rows `top` and `bottom` (see above).
void halve_to_blob_row(const uchar* top, const uchar* bottom, int width, bool wide, float* red,
                       size_t plane) {
    halve_to_row(top, bottom, width, red, plane,
                 wide ? halve_to_row_avx2(top, bottom, width, red, plane) : 0);
}

}  // namespace

DetectorInput::DetectorInput() : avx2_(cpu_has_avx2()) {}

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
        gather_shuffles_ = gather_shuffles(column_taps_);
        taps_side_ = side;
    }
    const cv::Size made(reached(column_taps_, w), reached(row_taps_, h));

    const int rows =
        free_height ? std::min(N, (made.height + MODEL_STRIDE - 1) / MODEL_STRIDE * MODEL_STRIDE) : N;
    const size_t plane = static_cast<size_t>(rows) * N;
    if (storage_.empty()) {
        storage_ = cv::Mat::zeros(1, 3 * N * N, CV_32F);
        written_.assign(3 * N, 0);
    }
    float* blob = storage_.ptr<float>();
    // In memory order, row r of N values is the blob's row r % rows of channel r / rows, whatever
    // an earlier blob's shape was: what that one wrote and this one does not is set to 0.
    for (int r = 0; r < 3 * rows; ++r) {
        const int now = r % rows < made.height ? made.width : 0;
        if (written_[r] > now)
            std::fill(blob + static_cast<size_t>(r) * N + now,
                      blob + static_cast<size_t>(r) * N + written_[r], 0.f);
        written_[r] = now;
    }
    const int shape[] = {1, 3, rows, N};
    cv::Mat blob_mat = storage_.colRange(0, 3 * rows * N).reshape(1, 4, shape);

    if (side == 2 * N) {
        for (int y = 0; y < made.height; ++y) {
            halve_to_blob_row(img.ptr<uchar>(2 * y), 2 * y + 1 < h ? img.ptr<uchar>(2 * y + 1) : nullptr, w,
                              avx2_, blob + static_cast<size_t>(y) * N, plane);
        }
        return blob_mat;
    }

    // Each source row is resized across once, into the row buffer that does not hold the current
    // output row's other source row (`keep`); black rows (past the image) read a black row.
    for (std::vector<short>& row : resized_rows_) row.resize(3 * N);
    source_planes_.resize(3 * (static_cast<size_t>(w) + 1) + GATHER_BYTES);
    black_row_.assign(3 * N, 0);
    resized_row_of_[0] = resized_row_of_[1] = -1;
    auto resized = [&](int source, int keep) -> const short* {
        if (source >= h) return black_row_.data();
        for (int slot = 0; slot < 2; ++slot) {
            if (resized_row_of_[slot] == source) return resized_rows_[slot].data();
        }
        const int slot = resized_row_of_[0] == keep ? 1 : 0;
        resize_across(img.ptr<uchar>(source), w, column_taps_.data(), column_weights_.data(),
                      gather_shuffles_.empty() ? nullptr : gather_shuffles_.data(), avx2_, made.width,
                      source_planes_.data(), resized_rows_[slot].data());
        resized_row_of_[slot] = source;
        return resized_rows_[slot].data();
    };
    for (int y = 0; y < made.height; ++y) {
        const Tap& tap = row_taps_[y];
        const short* top = resized(tap.first, tap.second);
        const short* bottom = resized(tap.second, tap.first);
        resize_down_row(top, bottom, tap, avx2_, made.width, blob + static_cast<size_t>(y) * N, plane);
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
