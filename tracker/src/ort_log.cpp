// Where ONNX Runtime's log records go: the sink that the program sets (its log file), else
// standard error. Owns the sink and its lock; never decides which records ONNX Runtime emits.
#include <iostream>
#include <mutex>

#include "detector_internal.hpp"
#include "quorvex/tracker/detector.hpp"

namespace quorvex::tracker {

namespace {

// Never destroyed: ONNX Runtime's threads may still log while the process ends.
std::mutex& sink_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}
OrtLogSink& sink() {
    static auto* current = new OrtLogSink;
    return *current;
}

char severity_letter(OrtLogSeverity severity) {
    switch (severity) {
        case OrtLogSeverity::verbose:
            return 'V';
        case OrtLogSeverity::info:
            return 'I';
        case OrtLogSeverity::warning:
            return 'W';
        case OrtLogSeverity::error:
            return 'E';
        case OrtLogSeverity::fatal:
            return 'F';
    }
    return '?';
}

}  // namespace

void set_ort_log_sink(OrtLogSink new_sink) {
    std::lock_guard guard(sink_lock());
    sink() = std::move(new_sink);
}

void forward_ort_log(OrtLogSeverity severity, std::string_view category, std::string_view message) {
    std::lock_guard guard(sink_lock());
    if (sink()) {
        sink()(severity, category, message);
        return;
    }
    std::cerr << '[' << severity_letter(severity) << ":onnxruntime:" << category << "] " << message
              << std::endl;
}

}  // namespace quorvex::tracker
