// ONNX Runtime's own log records reach the sink the program sets (its log file): a model that
// ONNX Runtime warns about while loading, and the sink's removal.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tracker_test_support.hpp"

namespace quorvex::tracker {
namespace {

struct Record {
    OrtLogSeverity severity;
    std::string category;
    std::string message;
};

TEST(OrtLog, WarningsWhileLoadingAModelReachTheSink) {
    if (!HAVE_ONNXRUNTIME) GTEST_SKIP() << "built without ONNX Runtime";
    std::mutex lock;
    std::vector<Record> records;
    set_ort_log_sink([&](OrtLogSeverity severity, std::string_view category, std::string_view message) {
        std::lock_guard guard(lock);
        records.push_back({severity, std::string(category), std::string(message)});
    });
    // The fixed-output model with an initializer that no node uses.
    auto engine = load_onnxruntime_engine(testing::fixture("tracker_unused_initializer.onnx"));
    set_ort_log_sink(nullptr);
    ASSERT_NE(engine, nullptr);

    std::lock_guard guard(lock);
    bool found = false;
    for (const Record& r : records) {
        EXPECT_GE(static_cast<int>(r.severity), static_cast<int>(OrtLogSeverity::warning)) << r.message;
        if (r.message.find("unused_weights") != std::string::npos) {
            found = true;
            EXPECT_EQ(r.severity, OrtLogSeverity::warning);
        }
    }
    EXPECT_TRUE(found) << records.size() << " records";

    // With the sink removed, later records go to standard error, not to it.
    const std::size_t before = records.size();
    ::testing::internal::CaptureStderr();
    auto again = load_onnxruntime_engine(testing::fixture("tracker_unused_initializer.onnx"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(records.size(), before);
    EXPECT_NE(err.find("unused_weights"), std::string::npos) << err;
}

}  // namespace
}  // namespace quorvex::tracker
