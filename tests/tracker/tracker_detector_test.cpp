// The ball detector on the committed fixtures (tools/tracker/make_onnx_fixtures.py), on every
// engine of the build: canvas and blob, decoding, scaling, thresholds, suppression, model
// errors, and agreement of ONNX Runtime with OpenCV DNN.
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tracker_test_support.hpp"

namespace quorvex::tracker {
namespace {

using testing::fixture;
using testing::TempDir;

const std::filesystem::path FIXED = fixture("tracker_fixed_output.onnx");
const std::filesystem::path BLOBS = fixture("tracker_blob_detector.onnx");
const std::filesystem::path FREE_HEIGHT = fixture("tracker_free_height.onnx");

// Every engine of this build on one model file.
struct Engines {
    explicit Engines(const std::filesystem::path& model) {
        list.push_back({"OpenCV DNN", std::make_unique<DnnEngine>(model)});
        if (HAVE_ONNXRUNTIME) list.push_back({"ONNX Runtime", load_onnxruntime_engine(model, {})});
    }
    std::vector<std::pair<const char*, std::unique_ptr<InferenceEngine>>> list;
};

// --- the blob --------------------------------------------------------------------------------
}  // namespace

// The one access point of the tests to DetectorInput's internals.
struct DetectorInputTestAccess {
    // Whether the input uses the AVX2 kernels: set to false, the portable ones.
    static bool& avx2(DetectorInput& input) { return input.avx2_; }
};

namespace {

TEST(DetectorInput, ImageSitsInTheTopLeftCornerAndTheBlobIsRgbFromZeroToOne) {
    struct Case {
        int cols, rows;
        int side;
        double scale;
    };
    const Case cases[] = {{1280, 720, 1280, 2.0}, {720, 720, 720, 1.125}, {400, 720, 720, 1.125}};
    DetectorInput input;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cols << " x " << c.rows);
        const cv::Mat img(c.rows, c.cols, CV_8UC3, cv::Scalar(10, 20, 30));  // B, G, R
        double scale = 0;
        const cv::Mat blob = input.make_input_blob(img, scale);
        EXPECT_DOUBLE_EQ(scale, c.scale);

        ASSERT_EQ(blob.dims, 4);
        EXPECT_EQ(std::vector<int>(blob.size.p, blob.size.p + 4), (std::vector<int>{1, 3, 640, 640}));
        auto at = [&](int ch, int y, int x) { return blob.ptr<float>(0, ch)[y * 640 + x]; };
        EXPECT_FLOAT_EQ(at(0, 10, 10), 30 / 255.0f);  // red first
        EXPECT_FLOAT_EQ(at(1, 10, 10), 20 / 255.0f);
        EXPECT_FLOAT_EQ(at(2, 10, 10), 10 / 255.0f);
        const int image_rows_in_blob = static_cast<int>(c.rows / c.scale);
        const int image_cols_in_blob = static_cast<int>(c.cols / c.scale);
        if (image_rows_in_blob < 640) {
            EXPECT_EQ(at(0, 639, 10), 0.0f) << "black below";
        }
        if (image_cols_in_blob < 640) {
            EXPECT_EQ(at(0, 10, 639), 0.0f) << "black to the right";
        }
    }
}

// The blob is made from the image alone, never a padded canvas; it must still be, bit for bit,
// what blobFromImage makes of the whole padded canvas, for any shape and after any earlier shape
// (the table runs in order: same side with another shape, side changes both ways, scale exactly
// 2 (odd widths and heights too), 3 and 4, odd sides, images smaller than the input, one-pixel
// strips, search windows clipped by a frame's edge), and for an image that is a region of a
// larger one (as a search window is). Of all 640 rows, and of only the rows the image reaches
// (`free_height`: the same values, whatever the earlier blob's number of rows was).
void expect_blobs_from_image(DetectorInput& input, bool free_height) {
    const cv::Size shapes[] = {
        {1280, 720},  {720, 1280},  {1280, 1280}, {1280, 100},  {400, 720}, {720, 720}, {1919, 1081},
        {1081, 1919}, {1280, 720},  {1920, 1080}, {2560, 1440}, {641, 640}, {640, 641}, {1281, 719},
        {639, 480},   {100, 37},    {37, 100},    {1, 1},       {1, 700},   {3000, 2},  {640, 640},
        {1280, 720},  {1279, 1280}, {1280, 719},  {1280, 1},    {17, 1280}, {720, 680}, {720, 430},
        {1280, 720},  {720, 555},   {610, 720},   {720, 700},   {720, 720},
    };
    cv::RNG rng(7);
    for (const cv::Size size : shapes) {
        SCOPED_TRACE(size);
        cv::Mat larger(size.height + 2, size.width + 5, CV_8UC3);
        rng.fill(larger, cv::RNG::UNIFORM, 0, 256);
        cv::Mat frame = larger(cv::Rect(cv::Point(3, 1), size));
        frame.row(frame.rows - 1).setTo(cv::Scalar::all(255));  // bright edges next to the padding
        frame.col(frame.cols - 1).setTo(cv::Scalar::all(255));
        const int side = std::max(size.width, size.height);
        cv::Mat canvas = cv::Mat::zeros(side, side, CV_8UC3);
        frame.copyTo(canvas(cv::Rect(cv::Point(), size)));
        const cv::Mat expected =
            cv::dnn::blobFromImage(canvas, 1 / 255.0, cv::Size(640, 640), cv::Scalar(), true, false, CV_32F);

        double scale = 0;
        const cv::Mat blob = input.make_input_blob(frame, scale, free_height).clone();
        EXPECT_DOUBLE_EQ(scale, side / 640.0);
        const int rows = blob.size[2];
        ASSERT_EQ(blob.total(), 3 * static_cast<size_t>(rows) * 640);
        for (int channel = 0; channel < 3; ++channel) {
            const float* values = blob.ptr<float>(0, channel);
            const float* expected_values = expected.ptr<float>(0, channel);
            EXPECT_EQ(std::memcmp(values, expected_values, sizeof(float) * rows * 640), 0)
                << "channel " << channel;
            for (size_t i = static_cast<size_t>(rows) * 640; i < 640 * 640; ++i) {
                ASSERT_EQ(expected_values[i], 0.0f) << "a row left out holds image";
            }
        }
    }
}

// Both with the portable kernels and, where the processor has them, the AVX2 ones.
TEST(DetectorInput, BlobIsWhatBlobFromImageMakesOfThePaddedCanvas) {
    DetectorInput wide;
    std::vector<std::pair<const char*, DetectorInput>> inputs;
    inputs.emplace_back("portable", DetectorInput());
    DetectorInputTestAccess::avx2(inputs.back().second) = false;
    if (DetectorInputTestAccess::avx2(wide)) inputs.emplace_back("AVX2", DetectorInput());
    for (auto& [kernels, input] : inputs) {
        for (const bool free_height : {false, true}) {
            SCOPED_TRACE(::testing::Message() << kernels << (free_height ? ", free height" : ", 640 rows"));
            expect_blobs_from_image(input, free_height);
        }
    }
}

// A model whose input height is free gets from ONNX Runtime only the rows the image reaches,
// rounded up to the stride (the same values as the whole blob's first rows), and finds the same
// boxes as with all 640 rows; a model of fixed height, and OpenCV DNN, get all of them.
TEST(DetectorInput, FreeHeightModelGetsOnlyTheRowsTheImageReaches) {
    for (auto& [name, engine] : Engines(FIXED).list) EXPECT_FALSE(engine->input_height_free()) << name;
    struct Case {
        cv::Size size;
        int rows;
    };
    const Case cases[] = {{{1280, 720}, 384},  {{720, 720}, 640}, {{1280, 100}, 64}, {{1280, 719}, 384},
                          {{1920, 1080}, 384}, {{400, 720}, 640}, {{1280, 720}, 384}};
    Engines engines(FREE_HEIGHT);
    EXPECT_FALSE(engines.list.front().second->input_height_free()) << "OpenCV DNN";
    if (!HAVE_ONNXRUNTIME) GTEST_SKIP() << "no ONNX Runtime in this build";
    InferenceEngine& engine = *engines.list.back().second;  // ONNX Runtime's
    ASSERT_TRUE(engine.input_height_free());
    DetectorInput free_input, whole_input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        cv::Mat frame = cv::Mat::zeros(c.size, CV_8UC3);
        cv::circle(frame, {c.size.width / 3, c.size.height / 3}, 18, cv::Scalar::all(255), cv::FILLED);
        double scale = 0;
        const cv::Mat whole = whole_input.make_input_blob(frame, scale).clone();
        const cv::Mat blob = free_input.make_input_blob(frame, scale, /*free_height=*/true);
        ASSERT_EQ(std::vector<int>(blob.size.p, blob.size.p + 4), (std::vector<int>{1, 3, c.rows, 640}));
        for (int channel = 0; channel < 3; ++channel) {
            const cv::Mat part(c.rows, 640, CV_32F, const_cast<float*>(blob.ptr<float>(0, channel)));
            const cv::Mat of_whole(c.rows, 640, CV_32F, const_cast<float*>(whole.ptr<float>(0, channel)));
            EXPECT_EQ(cv::norm(part, of_whole, cv::NORM_INF), 0) << "channel " << channel;
        }
        const std::vector<Box> expected = decode_yolov8_output(engine.run(whole), scale, 0.25f);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(predict_with(engine, free_input, frame, 0.25f), expected);
    }
}

// --- decoding on the fixed output ------------------------------------------------------------------
TEST(DetectorDecode, FixedOutputToThePixelOnEveryEngine) {
    const Box A1280{630, 308, 650, 332}, G1280{394, 94, 406, 106}, H1280{794, 94, 806, 106},
        C1280{-6, -4, 14, 16}, D1280{192, 592, 208, 608}, E1280{992, 192, 1008, 208};
    const Box A720{354, 173, 365, 186}, G720{221, 52, 227, 58}, H720{446, 52, 452, 58}, C720{-3, -2, 8, 9},
        D720{108, 333, 117, 342}, E720{558, 108, 567, 117};
    struct Case {
        cv::Size size;
        float conf;
        std::vector<Box> boxes;  // B overlaps A and always goes; equal scores keep row order
    };
    const Case cases[] = {
        {{1280, 720}, 0.25f, {A1280, G1280, H1280, C1280}},
        {{1280, 720}, 0.15f, {A1280, G1280, H1280, C1280, D1280}},
        {{1280, 720}, 0.10f, {A1280, G1280, H1280, C1280, D1280, E1280}},
        {{1280, 720}, 0.95f, {}},
        {{720, 720}, 0.15f, {A720, G720, H720, C720, D720}},
        {{720, 720}, 0.10f, {A720, G720, H720, C720, D720, E720}},
        {{400, 720}, 0.25f, {A720, G720, H720, C720}},
    };
    Engines engines(FIXED);
    for (auto& [name, engine] : engines.list) {
        DetectorInput input;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << name << " " << c.size << " at " << c.conf);
            EXPECT_EQ(predict_with(*engine, input, cv::Mat(c.size, CV_8UC3, cv::Scalar::all(0)), c.conf),
                      c.boxes);
        }
    }
}

TEST(DetectorDecode, ScoredBoxesAreTheBoxesWithTheirBestClassScore) {
    // Two classes; box 1 overlaps box 0 with a lower score; box 2 stands apart.
    const float rows[6][3] = {
        {100, 104, 300},  // centre x
        {100, 102, 50},   // centre y
        {20, 20, 10},     // width
        {20, 20, 10},     // height
        {0.3f, 0.5f, 0.2f}, {0.9f, 0.1f, 0.05f},
    };
    const int sizes[] = {1, 6, 3};
    const cv::Mat output(3, sizes, CV_32F, const_cast<float*>(&rows[0][0]));
    const std::vector<ScoredBox> scored = decode_yolov8_scored(output, 2.0, 0.15f);
    ASSERT_EQ(scored.size(), 2u);
    EXPECT_EQ(scored[0].box, (Box{180, 180, 220, 220}));
    EXPECT_FLOAT_EQ(scored[0].score, 0.9f);
    EXPECT_EQ(scored[1].box, (Box{590, 90, 610, 110}));
    EXPECT_FLOAT_EQ(scored[1].score, 0.2f);
    EXPECT_EQ(decode_yolov8_output(output, 2.0, 0.15f), (std::vector<Box>{scored[0].box, scored[1].box}));
}

TEST(DetectorDecode, OutputOfTheWrongShapeIsAnError) {
    const int sizes[] = {1, 4, 10};  // no class row
    EXPECT_THROW(decode_yolov8_output(cv::Mat(3, sizes, CV_32F, cv::Scalar(0)), 1.0, 0.1f),
                 std::runtime_error);
    EXPECT_THROW(decode_yolov8_output(cv::Mat(5, 10, CV_32F, cv::Scalar(0)), 1.0, 0.1f), std::runtime_error);
}

// Each detector owns its engine: two of different models in one process each run their own (the
// fixed output has boxes on a black frame, the blob detector has none), in either order.
TEST(DetectorDecode, TwoDetectorsInOneProcessEachRunTheirOwnModel) {
    std::vector<std::string> lines;
    const ConsoleSink console = [&](std::string_view l) { lines.emplace_back(l); };
    std::unique_ptr<YoloDetector> fixed = load_detector(FIXED, console, {});
    std::unique_ptr<YoloDetector> blobs = load_detector(BLOBS, console, {});
    const std::string engine_line =
        HAVE_ONNXRUNTIME ? "✅ Motor de inferencia: ONNX Runtime (Optimizado)"
                         : "⚠️ ONNX Runtime no encontrado: se usa el módulo DNN de OpenCV (más lento).";
    EXPECT_EQ(lines, (std::vector<std::string>{engine_line, engine_line}));
    const cv::Mat black = cv::Mat::zeros(720, 1280, CV_8UC3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(blobs->predict_yolov8_onnx(black, 0.25f).empty());
        EXPECT_EQ(fixed->predict_yolov8_onnx(black, 0.25f).size(), 4u);
    }

    // And so do two trackers.
    TempDir dir;
    auto tracker_of = [&](const std::filesystem::path& model) {
        TrackerOptions options;
        options.config_file = dir / "config_quorvex.json";
        options.model_path = model;
        options.open_camera = false;
        auto t = std::make_unique<RealTimeTracker>(0, std::move(options));
        t->update_calibration([](Calibration& c) { c.windup_y = 320; });  // box A in the windup box
        return t;
    };
    auto with_fixed = tracker_of(FIXED);
    auto with_blobs = tracker_of(BLOBS);
    EXPECT_EQ(with_blobs->process_frame(black).yolo_raw_detection, std::nullopt);
    EXPECT_EQ(with_fixed->process_frame(black).yolo_raw_detection, (Candidate{640, 320, 11}));
}

// --- a detector that depends on the image ----------------------------------------------------------
TEST(DetectorEngines, BlobDetectorFindsBallsAndBothEnginesAgree) {
    cv::Mat frame = cv::Mat::zeros(720, 1280, CV_8UC3);
    cv::circle(frame, {300, 200}, 20, cv::Scalar::all(255), cv::FILLED);
    cv::circle(frame, {900, 500}, 14, cv::Scalar::all(255), cv::FILLED);
    const cv::Mat window = frame(cv::Rect(560, 0, 720, 720));

    Engines engines(BLOBS);
    std::vector<std::vector<Box>> results;
    for (auto& [name, engine] : engines.list) {
        SCOPED_TRACE(name);
        DetectorInput input;
        const std::vector<Box> boxes = predict_with(*engine, input, frame, 0.25f);
        ASSERT_FALSE(boxes.empty());
        const Box& best = boxes.front();
        EXPECT_NEAR((best.x1 + best.x2) / 2, 300, 16);
        EXPECT_NEAR((best.y1 + best.y2) / 2, 200, 16);
        results.push_back(boxes);
        results.push_back(predict_with(*engine, input, window, 0.1f));
    }
    if (!HAVE_ONNXRUNTIME) GTEST_SKIP() << "one engine in this build";
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
}

// --- model errors ------------------------------------------------------------------------------------
// Missing, broken, empty and wrong-shaped models, refused by every engine when it loads them.
TEST(DetectorModel, MissingOrBrokenModelNamesThePathAndTheReason) {
    TempDir dir;
    const std::filesystem::path missing = dir / "best.onnx";
    const std::filesystem::path broken = dir / "broken.onnx";
    std::ofstream(broken) << "not a model";
    const std::filesystem::path empty = dir / "empty.onnx";
    std::ofstream{empty};

    struct Case {
        std::filesystem::path path;
        std::string reason;  // part of it
    };
    const Case cases[] = {
        {missing, "el archivo no existe"},
        {dir.path(), "no es un archivo"},
        {broken, ""},
        {empty, "el archivo está vacío (0 bytes)"},
        {fixture("tracker_wrong_input_side.onnx"),
         "la entrada del modelo es [1, 3, 320, 320] y el detector le da imágenes [1, 3, 640, 640]"},
        {fixture("tracker_wrong_input_type.onnx"),
         "la entrada del modelo no es de números reales de 32 bits"},
        {fixture("tracker_wrong_output_rank.onnx"),
         "la salida del modelo es [1, 6, 8, 1] y el detector lee [1, 4 + clases, cajas]"},
    };
    using Loader = std::function<void(const std::filesystem::path&)>;
    std::vector<std::pair<const char*, Loader>> loaders = {
        {"OpenCV DNN", [](const auto& p) { DnnEngine{p}; }}};
    if (HAVE_ONNXRUNTIME)
        loaders.push_back({"ONNX Runtime", [](const auto& p) { load_onnxruntime_engine(p, {}); }});
    for (const auto& [name, load] : loaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << name << " " << c.path);
            try {
                load(c.path);
                ADD_FAILURE() << "loaded";
            } catch (const ModelLoadError& e) {
                EXPECT_EQ(e.path(), c.path);
                EXPECT_EQ(
                    std::string(e.what()).rfind("❌ No se pudo cargar el modelo YOLO " + c.path.string(), 0),
                    0u)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos);
                EXPECT_FALSE(e.reason().empty());
            }
        }
    }
}

TEST(DetectorModel, TrackerConstructionLoadsTheModelOrFails) {
    TempDir dir;
    std::ostringstream console;
    TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    options.model_path = FIXED;
    options.open_camera = false;
    options.console = testing::stream_console(console);
    RealTimeTracker tracker(0, std::move(options));
    EXPECT_EQ(console.str().rfind("Cargando modelo YOLO ONNX...\n", 0), 0u) << console.str();
    tracker.update_calibration([](Calibration& c) { c.windup_y = 320; });  // box A is then in the windup box
    EXPECT_EQ(tracker.process_frame(cv::Mat::zeros(720, 1280, CV_8UC3)).yolo_raw_detection,
              (Candidate{640, 320, 11}));  // box A (630, 308, 650, 332) is the largest
}

TEST(DetectorModel, WithoutTheModelFileTheTrackerIsNotMadeAndSaysWhy) {
    TempDir dir;
    std::ostringstream console;
    TrackerOptions options;
    options.config_file = dir / "config_quorvex.json";
    options.model_path = dir / MODEL_ASSET;
    options.open_camera = false;
    options.console = testing::stream_console(console);
    std::string reason;
    try {
        RealTimeTracker tracker(0, std::move(options));
    } catch (const ModelLoadError& e) {
        reason = e.what();
    }
    // Without ONNX Runtime in the build, the fallback warning comes first.
    const std::string fallback =
        HAVE_ONNXRUNTIME
            ? ""
            : "⚠️ ONNX Runtime no encontrado: se usa el módulo DNN de OpenCV (más lento).\n";
    EXPECT_EQ(console.str(), "Cargando modelo YOLO ONNX...\n" + fallback);
    // The program's start prints the reason and ends before any window opens.
    EXPECT_EQ(reason, "❌ No se pudo cargar el modelo YOLO " + (dir / MODEL_ASSET).string() +
                          ": el archivo no existe");
}

}  // namespace
}  // namespace quorvex::tracker
