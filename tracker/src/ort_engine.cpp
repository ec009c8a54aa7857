// ONNX Runtime engine of the ball detector (built only when ONNX Runtime is found).
// Each engine owns its session; the file owns the process's one ONNX Runtime environment (the
// library allows one per process, so it is a function-local static here, made at the first
// engine and shared by all). Never touches images other than the blob it is given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <onnxruntime_cxx_api.h>

#include "detector_internal.hpp"
#include "quorvex/tracker/detector.hpp"

namespace quorvex::tracker {
namespace {

constexpr const char* ORT_LOG_ID = "quorvex";
constexpr const char* ORT_COMPONENT = "onnxruntime";  // the component of its records in a LogSink

LogLevel level_of(OrtLoggingLevel level) {
    switch (level) {
        case ORT_LOGGING_LEVEL_VERBOSE:
            return LogLevel::debug;
        case ORT_LOGGING_LEVEL_INFO:
            return LogLevel::info;
        case ORT_LOGGING_LEVEL_WARNING:
            return LogLevel::warning;
        case ORT_LOGGING_LEVEL_ERROR:
            return LogLevel::error;
        case ORT_LOGGING_LEVEL_FATAL:
            return LogLevel::critical;
    }
    return LogLevel::error;
}

// One record to `sink`, or, without one, to standard error as ONNX Runtime itself writes it.
void forward(const LogSink* sink, OrtLoggingLevel severity, const char* category, const char* message) {
    const std::string_view text = message != nullptr ? message : "";
    if (sink != nullptr && *sink) {
        (*sink)(level_of(severity), ORT_COMPONENT, text);
        return;
    }
    static constexpr char LETTERS[] = "VIWEF";
    const char letter = severity >= 0 && severity < 5 ? LETTERS[severity] : '?';
    const std::string line = std::string("[") + letter +
                             ":onnxruntime:" + (category != nullptr ? category : "") + "] " +
                             std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// A session's records: `param` is the LogSink of the engine that owns the session.
void ORT_API_CALL session_log(void* param, OrtLoggingLevel severity, const char* category,
                              const char* /*logid*/, const char* /*code_location*/, const char* message) {
    forward(static_cast<const LogSink*>(param), severity, category, message);
}

// The environment's own records (none of a session's): standard error, as ONNX Runtime writes them.
void ORT_API_CALL env_log(void* /*param*/, OrtLoggingLevel severity, const char* category,
                          const char* /*logid*/, const char* /*code_location*/, const char* message) {
    forward(nullptr, severity, category, message);
}

// ONNX Runtime's Linux builds send usage reports to their vendor unless this variable says no
// before the environment is made; the program never contacts a host of its own accord.
constexpr const char* ORT_TELEMETRY_OFF_VARIABLE = "ORT_DISABLE_TELEMETRY";

// The one environment of the process, with its usage reports off. ONNX Runtime allows one per
// process, shared by every session, so it lives here as a function-local static: the only state
// of the tracker's library outside its objects.
Ort::Env& ort_env() {
    static Ort::Env env = [] {
        setenv(ORT_TELEMETRY_OFF_VARIABLE, "1", /*overwrite=*/1);
        Ort::Env made(ORT_LOGGING_LEVEL_WARNING, ORT_LOG_ID, env_log, nullptr);
        made.DisableTelemetryEvents();
        return made;
    }();
    return env;
}

// The session setting that lets intra-op threads spin while they wait for work.
constexpr const char* ORT_SPINNING_KEY = "session.intra_op.allow_spinning";

// Every graph optimisation, the CPU provider alone, records of warning and above to `log`.
Ort::SessionOptions session_options(const LogSink* log) {
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.SetIntraOpNumThreads(ort_intra_op_threads());
    options.AddConfigEntry(ORT_SPINNING_KEY, "0");
    options.SetLogSeverityLevel(ORT_LOGGING_LEVEL_WARNING);
    Ort::ThrowOnError(Ort::GetApi().SetUserLoggingFunction(options, session_log, const_cast<LogSink*>(log)));
    return options;  // no provider appended: the CPU provider alone
}

class OrtEngine final : public InferenceEngine {
public:
    OrtEngine(const std::filesystem::path& model_path, LogSink log)
        : log_(std::move(log)),
          _ort_session(ort_env(), model_path.c_str(), session_options(&log_)),
          memory_(Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU)) {
        const ModelLayout model_layout = layout();
        check_model_layout(model_path, model_layout);
        height_free_ = layout_height_free(model_layout);
        Ort::AllocatorWithDefaultOptions allocator;
        _ort_input_name = _ort_session.GetInputNameAllocated(0, allocator).get();
        output_name_ = _ort_session.GetOutputNameAllocated(0, allocator).get();
    }

    bool input_height_free() const override { return height_free_; }

    cv::Mat run(const cv::Mat& blob) override {
        std::vector<int64_t> shape(blob.size.p, blob.size.p + blob.dims);
        // The tensor only views the blob's memory; ONNX Runtime does not write its inputs.
        Ort::Value input = Ort::Value::CreateTensor<float>(memory_, const_cast<float*>(blob.ptr<float>()),
                                                           blob.total(), shape.data(), shape.size());
        const char* input_names[] = {_ort_input_name.c_str()};
        const char* output_names[] = {output_name_.c_str()};
        std::vector<Ort::Value> outputs =
            _ort_session.Run(Ort::RunOptions{nullptr}, input_names, &input, 1, output_names, 1);

        const Ort::TensorTypeAndShapeInfo info = outputs.at(0).GetTensorTypeAndShapeInfo();
        if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            throw std::runtime_error("la salida del modelo no es de números reales de 32 bits");
        }
        const std::vector<int64_t> out_shape = info.GetShape();
        std::vector<int> dims(out_shape.begin(), out_shape.end());
        if (dims.empty()) dims.push_back(1);
        cv::Mat result(static_cast<int>(dims.size()), dims.data(), CV_32F);
        std::memcpy(result.data, outputs[0].GetTensorData<float>(), result.total() * sizeof(float));
        return result;
    }

private:
    // The session's first input and output as ONNX Runtime reads them from the model.
    ModelLayout layout() const {
        auto tensor = [](const Ort::TypeInfo& info) {
            TensorLayout t;
            if (info.GetONNXType() != ONNX_TYPE_TENSOR) return t;  // no tensor: element type 0
            const auto shape = info.GetTensorTypeAndShapeInfo();
            t.elem_type = static_cast<int>(shape.GetElementType());
            t.dims = shape.GetShape();  // free dimensions: -1
            return t;
        };
        ModelLayout layout;
        layout.has_input = _ort_session.GetInputCount() > 0;
        layout.has_output = _ort_session.GetOutputCount() > 0;
        if (layout.has_input) layout.input = tensor(_ort_session.GetInputTypeInfo(0));
        if (layout.has_output) layout.output = tensor(_ort_session.GetOutputTypeInfo(0));
        return layout;
    }

    LogSink log_;  // before the session: it logs to this until it is gone
    Ort::Session _ort_session;
    Ort::MemoryInfo memory_;
    std::string _ort_input_name;
    std::string output_name_;
    bool height_free_ = false;
};

}  // namespace

std::unique_ptr<InferenceEngine> load_onnxruntime_engine(const std::filesystem::path& model_path,
                                                         LogSink log) {
    check_model_file(model_path);
    try {
        return std::make_unique<OrtEngine>(model_path, std::move(log));
    } catch (const Ort::Exception& e) {
        throw ModelLoadError(model_path, std::string("ONNX Runtime: ") + e.what());
    }
}

}  // namespace quorvex::tracker
